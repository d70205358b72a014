// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/imap_session.h"
#include "mail/mail_account.h"
#include "text/secret_text.h"

#include <optional>
#include <string>

namespace quellix::mail {

// What only the user can answer for the account checks, asked on the window's thread; the
// window's other work waits while a question is open.
class AccountQuestions {
public:
    virtual ~AccountQuestions() = default;

    // The account's password; none when the user cancels.
    virtual std::optional<text::SecretText> password(const MailAccount& account) = 0;
    // Whether to trust, for this account, the certificate the system does not vouch for.
    virtual bool acceptCertificate(const MailAccount& account, const imap::UntrustedCertificate& certificate) = 0;
    // Whether the user signs in to the OAuth 2.0 account now, in the desktop's browser: it
    // has no tokens yet, or its sign-in no longer works.
    virtual bool signInNow(const MailAccount& account) = 0;
    // The sign-in under way for the account wants the user's browser at `address` (which
    // holds no secret); the sign-in waits meanwhile, off the window's thread.
    virtual void openSignInAddress(const MailAccount& account, const std::string& address) = 0;
};

} // namespace quellix::mail
