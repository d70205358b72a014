// SPDX-License-Identifier: GPL-3.0-or-later
// How long the program takes from being started to showing its start page, next to the least
// a program can do to show the same page in the browser engine (bare_webengine_window.cpp).
// Both run on a virtual display of the bench's own, each start with a fresh user folder (a new
// browser profile, no settings), in alternating pairs; the screen is watched, not the
// programs: "first paint" is the first change of its pixels, "shown" the moment the page's
// background colour covers part of it.
//
//   quellix_startup_bench [--pairs N] [--quellix PROGRAM] [--bare PROGRAM]
#include "support/file_contents.h"
#include "support/temp_folder.h"
#include "support/virtual_display.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using quellix::test::TempFolder;
using quellix::test::VirtualDisplay;

// The start page's own background (its `html` rule); nothing else on the screen has it.
constexpr std::uint32_t kPageColour = 0xf2f4f8;
// This many pixels of the watched rows in the page's colour: the page is shown. The first
// frame of the page paints its whole background at once, so any fair share will do.
constexpr std::size_t kShownPixels = 400;
constexpr int kScreenWidth = 1280;
// The rows of the screen watched, spread over its height wherever a window may be placed.
constexpr int kWatchedRows[] = {64, 192, 320, 448, 576, 704, 832, 960};
// Between two looks at the screen.
constexpr auto kPollPause = std::chrono::milliseconds(2);
constexpr auto kStartLimit = std::chrono::seconds(60);

struct Timing {
    double firstPaintMs = 0;
    double shownMs = 0;
};

std::vector<std::uint32_t> watchedPixels(VirtualDisplay& display)
{
    std::vector<std::uint32_t> all;
    for (const int row : kWatchedRows) {
        const std::vector<std::uint32_t> pixels = display.screenPixels(0, row, kScreenWidth, 1);
        all.insert(all.end(), pixels.begin(), pixels.end());
    }
    return all;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class Bench {
public:
    Bench(std::string quellix, std::string bare) : quellix_(std::move(quellix)), bare_(std::move(bare))
    {
        if (!display_.failure().empty())
            throw std::runtime_error(display_.failure());
        // The program reads its start page, layouts and providers beside itself: a copy of its
        // folder, so the bare window is handed the very same page file.
        std::filesystem::copy(std::filesystem::path(quellix_).parent_path(), programFolder_.path(),
                              std::filesystem::copy_options::recursive);
        page_ = programFolder_.file("index.html");
        if (!std::filesystem::exists(page_))
            throw std::runtime_error("no start page beside " + quellix_);
        emptyScreen_ = watchedPixels(display_);
        if (emptyScreen_.empty())
            throw std::runtime_error("cannot read the screen of " + display_.name());
    }

    Timing startQuellix() { return start({programFolder_.file("quellix")}); }
    Timing startBare() { return start({bare_, page_}); }

private:
    Timing start(const std::vector<std::string>& command)
    {
        const TempFolder user;
        std::filesystem::create_directories(user.file("runtime"));
        std::filesystem::permissions(user.file("runtime"), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        std::vector<std::string> environment = environmentFor(user);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> arguments = command;
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const std::string output = user.file("output");

        const Clock::time_point started = Clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // A group of its own, so that the browser engine's helpers go with it.
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int quiet = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (pid < 0)
            throw std::runtime_error("fork failed");
        ::setpgid(pid, pid);
        std::optional<double> firstPaint;
        std::optional<double> shown;
        while (!shown && Clock::now() - started < kStartLimit) {
            const std::vector<std::uint32_t> pixels = watchedPixels(display_);
            const double at = millisecondsSince(started);
            if (!firstPaint && pixels != emptyScreen_)
                firstPaint = at;
            if (static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), kPageColour)) >= kShownPixels)
                shown = at;
            std::this_thread::sleep_for(kPollPause);
        }
        end(pid);
        if (!shown)
            throw std::runtime_error(command[0] + " showed no page within a minute; its output:\n" +
                                     quellix::test::fileContents(output));
        return {*firstPaint, *shown};
    }

    // Ends the run and waits until its whole group is gone and the screen is empty again, so
    // that the next start has the machine and the display to itself.
    void end(pid_t pid)
    {
        ::kill(-pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        const Clock::time_point ending = Clock::now();
        while ((::kill(-pid, 0) == 0 || watchedPixels(display_) != emptyScreen_) &&
               Clock::now() - ending < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::vector<std::string> environmentFor(const TempFolder& user) const
    {
        const std::vector<std::pair<std::string, std::string>> own{
            {"DISPLAY", display_.name()},
            {"QT_QPA_PLATFORM", "xcb"},
            {"XDG_RUNTIME_DIR", user.file("runtime")},
            {"XDG_CONFIG_HOME", user.file("config")},
            {"XDG_DATA_HOME", user.file("data")},
            {"XDG_CACHE_HOME", user.file("cache")},
            {"QUELLIX_USER_FOLDER", user.file("files")},
            // No desktop session: neither program may reach the one the bench runs in.
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + user.file("no-session-bus")},
            // The engine as the program sets it up for this user, for both.
            {"QTWEBENGINE_CHROMIUM_FLAGS", ""},
        };
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            const bool replaced = std::any_of(own.begin(), own.end(), [&](const auto& v) { return v.first == name; });
            if (!replaced && name != "QTWEBENGINE_DISABLE_SANDBOX" && name != "QUELLIX_MESSAGE_LOG")
                environment.push_back(text);
        }
        for (const auto& [name, value] : own)
            environment.push_back(name + "=" + value);
        // The engine starts as root only without its sandbox; the program switches it off then.
        if (::geteuid() == 0)
            environment.emplace_back("QTWEBENGINE_DISABLE_SANDBOX=1");
        return environment;
    }

    std::string quellix_;
    std::string bare_;
    VirtualDisplay display_;
    TempFolder programFolder_;
    std::string page_;
    std::vector<std::uint32_t> emptyScreen_;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    int pairs = 12;
    std::string quellix = QUELLIX_PROGRAM;
    std::string bare = QUELLIX_BARE_WINDOW;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--pairs")
            pairs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--quellix")
            quellix = argv[i + 1];
        else if (option == "--bare")
            bare = argv[i + 1];
    }
    try {
        Bench bench(quellix, bare);
        // Once each first, unmeasured: the first start reads the engine from the disk.
        bench.startQuellix();
        bench.startBare();
        std::vector<double> quellixShown, bareShown, quellixPaint, barePaint;
        std::printf("%-5s %-8s %12s %12s\n", "pair", "program", "first paint", "shown");
        for (int pair = 0; pair < pairs; ++pair) {
            // Which goes first changes from pair to pair.
            for (int turn = 0; turn < 2; ++turn) {
                const bool isQuellix = (pair + turn) % 2 == 0;
                const Timing t = isQuellix ? bench.startQuellix() : bench.startBare();
                (isQuellix ? quellixPaint : barePaint).push_back(t.firstPaintMs);
                (isQuellix ? quellixShown : bareShown).push_back(t.shownMs);
                std::printf("%-5d %-8s %9.1f ms %9.1f ms\n", pair + 1, isQuellix ? "quellix" : "bare", t.firstPaintMs,
                            t.shownMs);
                std::fflush(stdout);
            }
        }
        // The two starts of a pair run next to each other, so their ratio is little moved by
        // what else the machine does at the time: the median of those ratios is printed too.
        const auto pairRatios = [](const std::vector<double>& ours, const std::vector<double>& theirs) {
            std::vector<double> ratios;
            for (std::size_t i = 0; i < ours.size(); ++i)
                ratios.push_back(ours[i] / theirs[i]);
            return median(ratios);
        };
        const double qp = median(quellixPaint), bp = median(barePaint);
        const double qs = median(quellixShown), bs = median(bareShown);
        std::printf("\nmedians of %d pairs    quellix      bare    ratio  ratio of a pair\n", pairs);
        std::printf("first paint          %7.1f ms %7.1f ms  %5.2fx  %5.2fx\n", qp, bp, qp / bp,
                    pairRatios(quellixPaint, barePaint));
        std::printf("start page shown     %7.1f ms %7.1f ms  %5.2fx  %5.2fx\n", qs, bs, qs / bs,
                    pairRatios(quellixShown, bareShown));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quellix_startup_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
