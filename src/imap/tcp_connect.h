// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quellix::imap {

// A TCP connection being opened: the socket (blocking, owned by the caller) or why none.
struct TcpConnect {
    int socket = -1;
    std::string failure;
};

// Connects to `host` (a name, an IPv4 address, or an IPv6 address with or without brackets)
// on `port`, trying each address the name has in turn, each within `timeout`.
TcpConnect connectTcp(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);

} // namespace quellix::imap
