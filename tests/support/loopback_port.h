// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/loopback_listener.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace quellix::test {

// A TCP port on 127.0.0.1 that nothing listens on at this moment (the kernel's pick for port 0).
// Another process may take it before a server binds it, so a server started on it is retried on
// a new one when the port turns out taken.
inline std::uint16_t freeLoopbackPort()
{
    const LoopbackListener probe = listenOnLoopback("free port");
    ::close(probe.socket);
    return probe.port;
}

// Whether something accepts connections on 127.0.0.1:`port`.
inline bool acceptsOnLoopback(std::uint16_t port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopbackAddress(port);
    const bool connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

// The first bytes a server on 127.0.0.1:`port` sends (up to 1 KiB, within 2 s); empty when
// nothing answers.
inline std::string greetingOnLoopback(std::uint16_t port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const timeval wait{2, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const sockaddr_in address = loopbackAddress(port);
    std::string greeting;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        char bytes[1024];
        const ssize_t got = ::recv(socket, bytes, sizeof bytes, 0);
        if (got > 0)
            greeting.assign(bytes, static_cast<std::size_t>(got));
    }
    ::close(socket);
    return greeting;
}

// Starts a server on loopback ports found free: `takePorts` picks them (and writes them where
// the server reads them), `start` starts it and throws std::runtime_error when it does not come
// up. A port found free can be taken by another test before the server binds it; then the
// server ends at once, saying so in its `log`, and new ports are tried, three times in all.
inline void startOnFreePorts(const std::function<void()>& takePorts, const std::function<void()>& start,
                             const std::function<std::string()>& log)
{
    for (int attempt = 1;; ++attempt) {
        takePorts();
        try {
            start();
            return;
        } catch (const std::runtime_error&) {
            if (attempt == 3 || log().find("Address already in use") == std::string::npos)
                throw;
        }
    }
}

} // namespace quellix::test
