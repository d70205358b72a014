// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/imap_session.h"
#include "mail/mail_account.h"
#include "text/secret_text.h"

namespace quellix::mail {

// How a session logs in to the account: its address, its accepted certificate, and
// `credential`: the account's password, or for an account that signs in with OAuth 2.0 its
// access token, sent with the provider's SASL mechanism.
imap::SessionOptions sessionOptions(const MailAccount& account, text::SecretText credential);

} // namespace quellix::mail
