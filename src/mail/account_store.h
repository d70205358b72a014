// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/mail_account.h"
#include "platform/settings_store.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::mail {

// The mail accounts in the settings file: addresses, accepted fingerprints and the loop's
// progress, never a password. The settings cannot list the keys under a key, so the list
// of accounts is a value of its own (tokens are not here either):
//
//   Software\Quellix\Accounts      "Ids"     text: the ids in the order added, "1,3,4"
//                                  "NextId"  number: the id the next account gets
//   Software\Quellix\Accounts\<id> "Security" text: "tls", "starttls" or "plain"
//                                  "Host", "User", "Mailbox" text; "Port" number
//                                  "Fingerprint" text: the accepted one, absent when none
//                                  "Provider" text: the provider's id, absent when none
//                                  "SignIn" text: "oauth2"; absent for the password
//                                  "OAuthAuthorizationUrl", "OAuthTokenUrl", "OAuthClientId"
//                                  text; "OAuthScopes" text, space-separated; "OAuthSasl"
//                                  text: "xoauth2" or "oauthbearer"; "OAuthRedirectUri" and
//                                  "OAuthClientSecret" (a desktop program's, which is no
//                                  secret) text, absent when empty: with "SignIn" only
//                                  "OAuthTokensFor" text: what the kept tokens were given
//                                  for (see signInFor()), absent until a sign-in
//                                  "UidValidity", "LastJudgedUid" numbers: the progress
//
// "NextId" only grows, so an id that was removed is never given again (its password or
// progress, should any have stayed behind, can never be taken for another account's).
// Every change is one atomic write of the settings; IoError from the store passes through.
// The sign-in an OAuth 2.0 account's tokens belong to: its token endpoint and client id, and
// the server and user they are sent to; empty for an account with a password.
std::string signInFor(const MailAccount& account);

class AccountStore {
public:
    // Where the accounts are kept in the settings.
    static constexpr std::string_view kAccountsKey = "Software\\Quellix\\Accounts";

    explicit AccountStore(SettingsStore& settings);

    // The accounts in the order they were added. An entry that cannot be read (an unknown
    // sign-in, an OAuth sign-in without its endpoints), or whose address imap::requireUsable
    // refuses, is left out.
    std::vector<MailAccount> accounts() const;
    // Stores a new account under a fresh id and returns it with that id. Throws
    // imap::AddressError for an address requireUsable refuses.
    MailAccount add(const imap::AccountAddress& address, const std::string& acceptedFingerprint);
    // The same for an account with its sign-in; its id is ignored.
    MailAccount add(MailAccount account);
    // Replaces the stored account of the same id; its progress is dropped when the address
    // changed. False, with nothing written, for an id not stored (removed meanwhile). Throws
    // imap::AddressError as add() does.
    [[nodiscard]] bool update(const MailAccount& account);
    // Removes the account and its progress; an id not stored is left alone.
    void remove(std::string_view id);

    // None until saveProgress() was called for the account (and after its address changed).
    std::optional<AccountProgress> progress(std::string_view id) const;
    // Keeps the progress of a stored account; for an id no longer stored (removed while a
    // check ran) nothing is written.
    void saveProgress(std::string_view id, const AccountProgress& progress);

    // What the tokens kept for the account were given for, as the last sign-in saved it; none
    // before one. Tokens whose sign-in is not the account's signInFor() any more (another
    // token endpoint, client id, server or user) are never sent.
    std::optional<std::string> tokensFor(std::string_view id) const;
    // Keeps what the tokens of a sign-in were given for; for an id no longer stored nothing
    // is written.
    void saveTokensFor(std::string_view id, const std::string& signIn);

private:
    std::vector<std::string> ids() const;
    std::optional<MailAccount> read(const std::string& id) const;

    SettingsStore& settings_;
};

} // namespace quellix::mail
