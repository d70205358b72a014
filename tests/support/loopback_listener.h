// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quellix::test {

// 127.0.0.1:`port`, where a test's servers listen and its clients connect; port 0 lets the
// kernel choose a free one at bind().
inline sockaddr_in loopbackAddress(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A TCP socket listening on 127.0.0.1 at a port the kernel chose: a test's servers listen
// there only.
struct LoopbackListener {
    int socket = -1;
    std::uint16_t port = 0;
};

// Throws, naming `what` the socket was for, when no such socket can be had.
inline LoopbackListener listenOnLoopback(const std::string& what, int backlog = 4)
{
    LoopbackListener listener{::socket(AF_INET, SOCK_STREAM, 0), 0};
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    if (listener.socket < 0 || ::bind(listener.socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.socket, backlog) != 0 ||
        ::getsockname(listener.socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener.socket >= 0)
            ::close(listener.socket);
        throw std::runtime_error("no " + what + " on loopback");
    }
    listener.port = ntohs(address.sin_port);
    return listener;
}

} // namespace quellix::test
