// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/imap_session.h"

#include <optional>
#include <string>

namespace quellix::mail {

// How one connection to an account ended: what the server and the mailbox are, or why it
// failed.
struct AccountTestOutcome {
    // What ImapSession::describe() found; left as made after a failure.
    imap::MailboxDescription description;
    // Set after a failure, with the session's message for the user.
    std::optional<imap::ImapFailure> failure;
    std::string message;
    // The certificate's fingerprint after ImapFailure::Certificate.
    std::string fingerprint;
    // Set, without `failure`, when the test ended on an error of the program's own rather
    // than the session's: what that error says.
    std::string programFault;
};

} // namespace quellix::mail
