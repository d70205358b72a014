// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/imap_session.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quellix::mail {
class AccountThread;
}

namespace quellix::ui {

// How one connection to an account ended: what the server and the mailbox are, or why it
// failed.
struct AccountTestOutcome {
    // ImapSession::describe()'s lines; empty after a failure.
    std::string description;
    // Set after a failure, with the session's message for the user.
    std::optional<imap::ImapFailure> failure;
    std::string message;
    // The certificate's fingerprint after ImapFailure::Certificate.
    std::string fingerprint;
};

// "Test" of the accounts dialog: connects, logs in and describes the mailbox on an account
// thread of its own, as the checks do, so the window goes on being drawn and answering
// meanwhile; finished() comes on the thread that made the object. One connection at a time.
class AccountTestRun : public QObject {
    Q_OBJECT

public:
    explicit AccountTestRun(QObject* parent = nullptr);
    // Breaks off a connection still under way (see cancel()).
    ~AccountTestRun() override;

    bool running() const { return running_; }
    // Starts the connection; does nothing while one runs.
    void start(imap::SessionOptions options);
    // Breaks off the connection under way, whatever the server does or does not answer, and
    // returns within a few seconds; finished() does not come for it.
    void cancel();

signals:
    void finished(const quellix::ui::AccountTestOutcome& outcome);

private:
    void end(std::uint64_t testId, const AccountTestOutcome& outcome);

    // Made for the first test, and made anew after one was broken off.
    std::unique_ptr<mail::AccountThread> thread_;
    std::uint64_t lastTestId_ = 0;
    bool running_ = false;
};

} // namespace quellix::ui
