// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/account_worker.h"
#include "mail/connection_breaker.h"

#include <QDeadlineTimer>
#include <QMetaObject>

#include <memory>
#include <utility>

class QThread;

namespace quellix::mail {

// One account's worker on a thread of its own, for as long as this object lives. Made and
// destroyed on the window's thread.
class AccountThread {
public:
    AccountThread();
    // Ends the worker's session and its thread (see end()), then waits for it: a pass in hand
    // is given a moment to end (and the session to log out), then its network call is broken
    // off. A thread that still does not end within a few seconds is left to end on its own:
    // the window never hangs on it.
    ~AccountThread();
    // Asks the worker to end after the calls posted before, without waiting: the owner of
    // several accounts asks them all first, so that their waits at exit run side by side.
    void end();
    // Breaks off the network call the worker has in hand, and every one it starts later,
    // without waiting: for work no one waits for any more, so that the thread ends soon when
    // this object goes.
    void breakOff() { breaker_->breakOff(); }
    AccountThread(const AccountThread&) = delete;
    AccountThread& operator=(const AccountThread&) = delete;

    // For connecting to its signals; its functions are called only through post().
    AccountWorker& worker() { return *worker_; }

    // Runs `call` on the worker's thread, after the calls posted before it.
    template <typename Call>
    void post(Call&& call)
    {
        QMetaObject::invokeMethod(worker_, std::forward<Call>(call), Qt::QueuedConnection);
    }

private:
    std::shared_ptr<ConnectionBreaker> breaker_;
    QThread* thread_;
    AccountWorker* worker_;
    bool ending_ = false;
    // Until when a pass in hand may go on once end() was asked.
    QDeadlineTimer graceEnds_;
};

} // namespace quellix::mail
