// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/imap_session.h"
#include "mail/mail_account.h"

class QWidget;

namespace quellix::ui {

// Asks the user whether to trust, for this account, a server certificate that the system's
// authorities do not vouch for: the box shows the server, the session's reason and the
// certificate's SHA-256 fingerprint for the user to compare with the one the mail provider
// gives, and says so when it differs from the one accepted before. "No" is the default.
// True for "Yes"; the caller then keeps certificate.fingerprint() as the account's
// acceptedFingerprint (AccountStore::update) and connects again with it.
bool askToAcceptCertificate(QWidget* parent, const mail::MailAccount& account,
                            const imap::UntrustedCertificate& certificate);

} // namespace quellix::ui
