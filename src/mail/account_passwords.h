// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "signin/tokens.h"
#include "text/secret_text.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quellix::mail {

// A secret service that failed to read or keep a password; what() says why.
class PasswordStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The accounts' passwords, and the OAuth 2.0 tokens of accounts that sign in with them: in the
// desktop's secret service (org.freedesktop.secrets on the
// session bus) through QtKeychain, under the service name "Quellix" and the account's id (the
// tokens, one record, under the id and "/oauth2"); where there is no secret service, in memory
// for this run only (the program then asks once per run). QtKeychain's plaintext fallback
// stays off: a password or a token is never written to a file, the settings, the log or a
// command line, and a password in memory is a SecretText
// (out of core dumps, wiped when dropped). The secret service is first looked for at
// the first call, so a program with no account never talks to it. Calls block, running the
// event loop, until the secret service answered; made on the window's thread.
class AccountPasswords {
public:
    // The name the passwords are kept under in the secret service.
    static constexpr char kServiceName[] = "Quellix";

    AccountPasswords();
    ~AccountPasswords();

    // True while passwords go to the secret service; false once it was found missing.
    bool keptInSecretService() const;

    // The password: from this run's memory, else from the secret service (and then kept in
    // memory); none when neither has one. Throws PasswordStoreError when the secret service
    // failed otherwise (a locked keyring the user would not open, say).
    std::optional<text::SecretText> password(const std::string& accountId);

    // Keeps the password for this run and, where there is one, in the secret service.
    // Throws PasswordStoreError when the secret service refused it (it is then kept in memory).
    void setPassword(const std::string& accountId, std::string_view password);

    // The account's tokens, as password() reads a password; a record that is not one
    // signin::tokenRecord() wrote reads as none (the user signs in again).
    std::optional<signin::Tokens> tokens(const std::string& accountId);
    // Keeps the tokens, replacing those kept before, as setPassword() keeps a password.
    void setTokens(const std::string& accountId, const signin::Tokens& tokens);

    // Forgets the password and the tokens here and in the secret service. Throws
    // PasswordStoreError when the secret service failed to delete them (they are gone from
    // memory all the same).
    void forget(const std::string& accountId);

private:
    std::optional<text::SecretText> secret(const std::string& key);
    void setSecret(const std::string& key, std::string_view secret);
    void forgetSecret(const std::string& key);

    // False, from then on, once the session bus or the secret service on it is not there.
    bool secretServiceThere();

    std::map<std::string, text::SecretText> inMemory_; // by key in the secret service
    bool secretServiceMissing_ = false;
    bool secretServiceLookedFor_ = false;
};

} // namespace quellix::mail
