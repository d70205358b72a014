// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/imap_session.h"
#include "mail/account_test_outcome.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

namespace quellix::mail {

class AccountChecks;
class AccountThread;

// "Test" of the accounts dialog: connects, logs in and describes the mailbox on an account
// thread, so the window goes on being drawn and answering meanwhile; finished() comes on the
// thread that made the object. A stored account is tested on the thread its checks use
// (after the pass it has in hand), a new one on a thread of its own. One connection at a time.
class AccountTestRun : public QObject {
    Q_OBJECT

public:
    // `checks`: whose threads test the stored accounts; without it, every test runs on a
    // thread of its own.
    explicit AccountTestRun(AccountChecks* checks = nullptr, QObject* parent = nullptr);
    // Breaks off a connection still under way (see cancel()).
    ~AccountTestRun() override;

    bool running() const { return running_; }
    // Starts the connection for the account with this id (empty for one not stored yet);
    // does nothing while one runs.
    void start(imap::SessionOptions options, const std::string& accountId = {});
    // Gives the connection under way up: finished() does not come for it. One on a thread of
    // its own is broken off, whatever the server does or does not answer, within a few
    // seconds; one on an account's thread ends within the session's timeout, as that
    // account's passes would.
    void cancel();

signals:
    void finished(const quellix::mail::AccountTestOutcome& outcome);

private:
    void end(std::uint64_t testId, const AccountTestOutcome& outcome);

    QPointer<AccountChecks> checks_;
    // Made for the first test of an account not stored, and made anew after one was broken off.
    std::unique_ptr<AccountThread> thread_;
    // The id of the test under way, and the last one given on the thread of its own.
    std::uint64_t lastTestId_ = 0;
    std::uint64_t lastOwnTestId_ = 0;
    // The test under way runs on the checks' thread (its id is theirs).
    bool onChecksThread_ = false;
    bool running_ = false;
};

} // namespace quellix::mail
