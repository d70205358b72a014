// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/loopback_listener.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace quellix::test {

// A relay on 127.0.0.1 between a client and a real server (a DovecotServer's port) that breaks
// the connection in the middle of an answer, as a network that fails or a server that dies
// does: once the client sent a command beginning (after its tag) with `trigger`, the relay lets
// `cut` bytes of what the server sends from then on through, then closes both sides of the
// connection. Without a trigger sent, or with kNever, everything goes through untouched.
//
// Connections are relayed one after another, each counted anew, on a thread of the relay's
// own; a connection on which neither side says anything for `idle` is closed, and the thread
// ends with the object, so no relay outlives its test.
class CuttingRelay {
public:
    static constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

    CuttingRelay(std::uint16_t target, std::string trigger, std::size_t cut,
                 std::chrono::milliseconds idle = std::chrono::seconds(20))
        : target_(target), trigger_(std::move(trigger)), cut_(cut), idle_(idle)
    {
        const LoopbackListener listener = listenOnLoopback("cutting relay");
        listening_ = listener.socket;
        port_ = listener.port;
        thread_ = std::thread([this] { serve(); });
    }

    ~CuttingRelay()
    {
        stopping_ = true;
        thread_.join();
        ::close(listening_);
    }

    CuttingRelay(const CuttingRelay&) = delete;
    CuttingRelay& operator=(const CuttingRelay&) = delete;

    std::uint16_t port() const { return port_; }

    // What the server sent, on the last connection that sent the trigger, from the trigger
    // until the client spoke again or the connection ended: through an uncut relay, the whole
    // answer to the triggering command, for a test to choose its cuts in.
    std::string answer() const
    {
        const std::lock_guard lock(mutex_);
        return answer_;
    }

    // How many connections the relay cut.
    int cuts() const { return cuts_; }

private:
    // False once the peer is gone.
    static bool sendAll(int socket, std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t wrote = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (wrote <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(wrote));
        }
        return true;
    }

    void serve()
    {
        pollfd waiting{listening_, POLLIN, 0};
        while (!stopping_) {
            if (::poll(&waiting, 1, 100) != 1)
                continue;
            const int client = ::accept(listening_, nullptr, nullptr);
            if (client < 0)
                continue;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            // A side that stops reading holds a send up no longer than an idle connection.
            const timeval sendLimit{static_cast<time_t>(idle_.count() / 1000), 0};
            ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
            if (server >= 0)
                ::setsockopt(server, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
            const sockaddr_in address = loopbackAddress(target_);
            if (server >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                relay(client, server);
            if (server >= 0)
                ::close(server);
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        }
    }

    // Relays one connection until either side ends it, the cut falls, the connection idles
    // or the relay stops.
    void relay(int client, int server)
    {
        std::string commandLine; // the client's line under way, until the trigger was seen
        bool triggered = false;
        bool recording = false;
        std::size_t passed = 0; // server bytes let through since the trigger
        char buffer[65536];
        auto lastTraffic = std::chrono::steady_clock::now();
        while (!stopping_ && std::chrono::steady_clock::now() - lastTraffic < idle_) {
            pollfd sides[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(sides, 2, 100) <= 0)
                continue;
            lastTraffic = std::chrono::steady_clock::now();
            if (sides[0].revents != 0) {
                const ssize_t got = ::read(client, buffer, sizeof buffer);
                if (got <= 0 || !sendAll(server, {buffer, static_cast<std::size_t>(got)}))
                    return;
                recording = false;
                if (!triggered) {
                    commandLine.append(buffer, static_cast<std::size_t>(got));
                    triggered = sawTrigger(commandLine);
                    if (triggered) {
                        recording = true;
                        const std::lock_guard lock(mutex_);
                        answer_.clear();
                    }
                }
            }
            if (sides[1].revents != 0) {
                const ssize_t got = ::read(server, buffer, sizeof buffer);
                if (got <= 0)
                    return;
                std::string_view bytes(buffer, static_cast<std::size_t>(got));
                const bool cutting = triggered && cut_ - passed <= bytes.size();
                if (cutting)
                    bytes = bytes.substr(0, cut_ - passed);
                if (triggered)
                    passed += bytes.size();
                if (recording) {
                    const std::lock_guard lock(mutex_);
                    answer_.append(bytes);
                }
                if (!sendAll(client, bytes))
                    return;
                if (cutting) {
                    ++cuts_;
                    return;
                }
            }
        }
    }

    // Whether a complete line in `lines` is a command beginning with the trigger; the lines
    // looked at are dropped.
    bool sawTrigger(std::string& lines) const
    {
        for (std::size_t end = lines.find("\r\n"); end != std::string::npos; end = lines.find("\r\n")) {
            const std::string line = lines.substr(0, end);
            lines.erase(0, end + 2);
            const std::size_t space = line.find(' ');
            if (space != std::string::npos && std::string_view(line).substr(space + 1).starts_with(trigger_))
                return true;
        }
        return false;
    }

    std::uint16_t target_;
    std::string trigger_;
    std::size_t cut_;
    std::chrono::milliseconds idle_;
    int listening_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> cuts_{0};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::string answer_;
};

} // namespace quellix::test
