// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/mail_account.h"
#include "platform/settings_store.h"

#include <optional>
#include <string_view>
#include <vector>

namespace quellix::mail {

// The mail accounts in the settings file, under "Software\Quellix\Accounts": addresses,
// accepted fingerprints and the loop's progress, never a password. Every change is one
// atomic write of the settings; IoError from the store passes through.
class AccountStore {
public:
    explicit AccountStore(SettingsStore& settings);

    // The accounts in the order they were added; an entry that cannot be read is left out.
    std::vector<MailAccount> accounts() const;
    // Stores a new account under a fresh id and returns it with that id.
    MailAccount add(const imap::AccountAddress& address, const std::string& acceptedFingerprint);
    // Replaces the stored account of the same id; its progress is dropped when the address
    // changed.
    void update(const MailAccount& account);
    // Removes the account and its progress.
    void remove(std::string_view id);

    std::optional<AccountProgress> progress(std::string_view id) const;
    void saveProgress(std::string_view id, const AccountProgress& progress);

private:
    SettingsStore& settings_;
};

} // namespace quellix::mail
