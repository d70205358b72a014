// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/account_address.h"
#include "signin/provider.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quellix::mail {

// A mail account the user added under Options › "Mail accounts…". Its password or its tokens are
// never here: AccountPasswords keeps them.
struct MailAccount {
    // Stable key of the account in the settings and the secret service ("1", "2", …); an id is
    // never given to a second account.
    std::string id;
    imap::AccountAddress address;
    // SHA-256 fingerprint of a certificate the user accepted for this account; empty when none.
    std::string acceptedFingerprint;
    // How it signs in: none for a password; otherwise with OAuth 2.0, with the provider's
    // settings as they were when the account was made, so that a later change of the
    // providers' files never changes an existing account.
    std::optional<signin::OAuthSettings> oauth = std::nullopt;
    // The id of the provider the account was made from, for display; empty when none.
    std::string providerId = {};

    friend bool operator==(const MailAccount&, const MailAccount&) = default;
};

// Where the loop's passes over an account left off: the messages it judged are those with a
// UID up to `lastJudgedUid` while the mailbox keeps `uidValidity`.
struct AccountProgress {
    std::uint32_t uidValidity = 0;
    std::uint32_t lastJudgedUid = 0;

    friend bool operator==(const AccountProgress&, const AccountProgress&) = default;
};

} // namespace quellix::mail
