// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/loopback_listener.h"

#include <unistd.h>

#include <cstdint>

namespace quellix::test {

// A socket on loopback that listens but never accepts: a connection to it opens, and no
// greeting ever comes, so a session to it waits until its timeout or until it is broken off.
class SilentListener {
public:
    SilentListener()
    {
        const LoopbackListener listener = listenOnLoopback("silent listener");
        socket_ = listener.socket;
        port_ = listener.port;
    }
    ~SilentListener()
    {
        if (socket_ >= 0)
            ::close(socket_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    std::uint16_t port() const { return port_; }

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace quellix::test
