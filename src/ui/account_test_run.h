// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/imap_session.h"

#include <QObject>

#include <optional>
#include <string>

class QThread;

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

// "Test" of the accounts dialog: connects, logs in and describes the mailbox on a thread of
// its own, so the window goes on being drawn and answering meanwhile; finished() comes on
// the thread that made the object. One connection at a time.
class AccountTestRun : public QObject {
    Q_OBJECT

public:
    explicit AccountTestRun(QObject* parent = nullptr);
    // Waits for a connection still under way: the session's own timeout bounds it.
    ~AccountTestRun() override;

    bool running() const { return thread_ != nullptr; }
    // Starts the connection; does nothing while one runs.
    void start(const imap::SessionOptions& options);

signals:
    void finished(const quellix::ui::AccountTestOutcome& outcome);

private:
    QThread* thread_ = nullptr;
    // Written by the thread only, read once it ended.
    AccountTestOutcome outcome_;
};

} // namespace quellix::ui
