// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/session_options.h"

#include <utility>

namespace quellix::mail {

// Builds a session's login options from an account and its separate credential, which is moved
// into accessToken when the account has OAuth settings and into password otherwise.
imap::SessionOptions sessionOptions(const MailAccount& account, text::SecretText credential)
{
    imap::SessionOptions options;
    options.address = account.address;
    if (account.oauth) {
        options.authentication = account.oauth->sasl;
        options.accessToken = std::move(credential);
    } else {
        options.password = std::move(credential);
    }
    options.acceptedFingerprint = account.acceptedFingerprint;
    return options;
}

} // namespace quellix::mail
