// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/imap_session.h"
#include "mail/mail_account.h"
#include "text/secret_text.h"

#include <optional>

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
};

} // namespace quellix::mail
