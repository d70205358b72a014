// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/session_options.h"

#include <utility>

namespace quellix::mail {

imap::SessionOptions sessionOptions(const MailAccount& account, text::SecretText credential)
{
    imap::SessionOptions options;
    options.address = account.address;
    options.password = std::move(credential);
    options.acceptedFingerprint = account.acceptedFingerprint;
    return options;
}

} // namespace quellix::mail
