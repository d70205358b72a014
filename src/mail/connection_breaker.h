// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mutex>

namespace quellix::mail {

// Lets another thread break off the network call an account's worker has in hand, so that its
// thread ends soon when the program exits. Shared between the worker and its owner, it
// outlives whichever of them goes first.
class ConnectionBreaker {
public:
    // The socket of the session that stands now; -1 when none does. A socket set after
    // breakOff() is shut down at once.
    void setSocket(int socket);
    // Shuts the socket down: the call reading or writing it fails at once. The socket stays
    // open until its session closes it, so no other file can take its number meanwhile.
    void breakOff();
    bool brokenOff() const;

private:
    mutable std::mutex mutex_;
    int socket_ = -1;
    bool brokenOff_ = false;
};

} // namespace quellix::mail
