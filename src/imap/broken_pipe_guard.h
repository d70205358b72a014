// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>

namespace quellix::imap {

// Keeps SIGPIPE from ending the program while the calling thread writes to a connection the
// server has dropped: the write then fails with EPIPE, which the session reports as a lost
// connection. The signal is blocked in this thread only, for the life of the object, and one
// raised meanwhile is taken off before the old mask comes back.
class BrokenPipeGuard {
public:
    BrokenPipeGuard()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    BrokenPipeGuard(const BrokenPipeGuard&) = delete;
    BrokenPipeGuard& operator=(const BrokenPipeGuard&) = delete;
    ~BrokenPipeGuard()
    {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1 && sigismember(&old_, SIGPIPE) == 0) {
            const timespec now{0, 0};
            sigtimedwait(&pipe_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

private:
    sigset_t pipe_{};
    sigset_t old_{};
};

} // namespace quellix::imap
