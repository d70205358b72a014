// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/descriptor_reading.h"

// A virtual X display of the test's own (Xvfb), and what its window system shows of a
// program: the windows it has on the screen, their titles as a window manager reads them,
// closing one as its close box does, and a tray that docks icons. Xvfb takes no network
// connections, ends with the object and, should the test die first, with the test.
#include <QtGlobal>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quellix::test {

struct ShownWindow {
    xcb_window_t id = 0;
    std::string title; // _NET_WM_NAME, as window managers show it
};

class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            failure_ = "pipe failed";
            return;
        }
        // Everything the child needs is made before the fork.
        const std::string fd = std::to_string(ends[1]);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::fcntl(ends[1], F_SETFD, 0); // Xvfb writes the display's number here
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ends[1]);
        if (pid_ < 0) {
            ::close(ends[0]);
            failure_ = "fork failed";
            return;
        }
        const std::string number = readFirstLine(ends[0], 30000);
        ::close(ends[0]);
        if (number.find('\n') == std::string::npos) {
            failure_ = "Xvfb did not start";
            return;
        }
        name_ = ":" + number.substr(0, number.find('\n'));
        connection_ = xcb_connect(name_.c_str(), nullptr);
        if (xcb_connection_has_error(connection_) != 0)
            failure_ = "cannot connect to " + name_;
        else
            root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay()
    {
        if (connection_ != nullptr)
            xcb_disconnect(connection_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    // Empty when the display is there.
    const std::string& failure() const { return failure_; }
    // ":N", for DISPLAY.
    const std::string& name() const { return name_; }

    // What the screen shows now in the rectangle at (x, y), `width` x `height` pixels: one
    // 0xRRGGBB value a pixel, row after row; empty when the display cannot say.
    std::vector<std::uint32_t> screenPixels(int x, int y, int width, int height)
    {
        const auto image = reply(xcb_get_image_reply(connection_,
                                                     xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                                                                   static_cast<int16_t>(x), static_cast<int16_t>(y),
                                                                   static_cast<uint16_t>(width),
                                                                   static_cast<uint16_t>(height), ~0U),
                                                     nullptr));
        std::vector<std::uint32_t> pixels;
        const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        // The display is 24 bits deep, kept in 32 bits a pixel.
        if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) != count * 4)
            return pixels;
        pixels.resize(count);
        std::memcpy(pixels.data(), xcb_get_image_data(image.get()), count * 4);
        for (std::uint32_t& pixel : pixels)
            pixel &= 0xffffffU;
        return pixels;
    }

    // The windows of process `pid` that are on the screen now, in stacking order.
    std::vector<ShownWindow> windowsOf(qint64 pid)
    {
        std::vector<ShownWindow> shown;
        const auto tree = reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
        if (!tree)
            return shown;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t window = children[i];
            const auto attributes = reply(
                xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            const std::string owner = property(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
            if (owner.size() != 4 || *reinterpret_cast<const quint32*>(owner.data()) != pid)
                continue;
            shown.push_back({window, property(window, "_NET_WM_NAME", atom("UTF8_STRING"))});
        }
        return shown;
    }

    std::vector<std::string> titlesOf(qint64 pid)
    {
        std::vector<std::string> titles;
        for (const ShownWindow& window : windowsOf(pid))
            titles.push_back(window.title);
        return titles;
    }

    // What the close box of the window's frame does: asks the window to close.
    void closeWindow(xcb_window_t window)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

    // A tray (a panel's notification area) comes onto the screen: it takes the tray's
    // selection and says so, as the system tray protocol has it.
    void startTray()
    {
        trayWindow_ = xcb_generate_id(connection_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, trayWindow_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
        xcb_set_selection_owner(connection_, trayWindow_, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = root_;
        manager.type = atom("MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = trayWindow_;
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&manager));
        xcb_flush(connection_);
    }

    // How many icons have asked the tray to dock them so far.
    int dockRequests()
    {
        const xcb_atom_t opcode = atom("_NET_SYSTEM_TRAY_OPCODE");
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                constexpr quint32 kRequestDock = 0;
                if (message->type == opcode && message->data.data32[1] == kRequestDock) {
                    ++dockRequests_;
                    trayIcons_.push_back(message->data.data32[2]);
                }
            }
            std::free(event);
        }
        return dockRequests_;
    }

    // The icon windows that asked to be docked: this tray takes none in, so an icon may show
    // as a window of its program's own.
    bool isTrayIcon(xcb_window_t window)
    {
        dockRequests();
        return std::find(trayIcons_.begin(), trayIcons_.end(), window) != trayIcons_.end();
    }

private:
    template <typename Reply>
    static std::unique_ptr<Reply, decltype(&std::free)> reply(Reply* got)
    {
        return {got, &std::free};
    }

    xcb_atom_t atom(const char* name)
    {
        const auto got = reply(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
        return got ? got->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    std::string property(xcb_window_t window, const char* name, xcb_atom_t type)
    {
        const auto got =
            reply(xcb_get_property_reply(connection_,
                                         xcb_get_property(connection_, 0, window, atom(name), type, 0, 1024), nullptr));
        if (!got)
            return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(got.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(got.get())));
    }

    pid_t pid_ = -1;
    std::string failure_;
    std::string name_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t trayWindow_ = 0;
    int dockRequests_ = 0;
    std::vector<xcb_window_t> trayIcons_;
};

} // namespace quellix::test
