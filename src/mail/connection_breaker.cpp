// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/connection_breaker.h"

#include <sys/socket.h>

namespace quellix::mail {

// One mutex guards both the socket number and the flag, so whichever of setSocket() and breakOff()
// runs second sees the other's value and shuts the socket down; the flag is never cleared.
void ConnectionBreaker::setSocket(int socket)
{
    const std::lock_guard lock(mutex_);
    socket_ = socket;
    if (brokenOff_ && socket_ >= 0)
        ::shutdown(socket_, SHUT_RDWR);
}

void ConnectionBreaker::breakOff()
{
    const std::lock_guard lock(mutex_);
    brokenOff_ = true;
    if (socket_ >= 0)
        ::shutdown(socket_, SHUT_RDWR);
}

bool ConnectionBreaker::brokenOff() const
{
    const std::lock_guard lock(mutex_);
    return brokenOff_;
}

} // namespace quellix::mail
