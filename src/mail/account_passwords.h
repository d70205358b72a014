// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace quellix::mail {

// A secret service that failed to read or keep a password; what() says why.
class PasswordStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The accounts' passwords: in the desktop's secret service through QtKeychain, under the
// service name "Quellix" and the account's id; where there is no secret service, in memory
// for this run only (the program then asks once per run). A password is never written to the
// settings, the log or a command line. Calls block until the secret service answered; made on
// the window's thread.
class AccountPasswords {
public:
    AccountPasswords();
    ~AccountPasswords();

    // True while passwords go to the secret service; false once it was found missing.
    bool keptInSecretService() const;

    // The password: from this run's memory, else from the secret service; none when neither
    // has one. Throws PasswordStoreError when the secret service failed otherwise.
    std::optional<std::string> password(const std::string& accountId);

    // Keeps the password for this run and, where there is one, in the secret service.
    // Throws PasswordStoreError when the secret service refused it (it is then kept in memory).
    void setPassword(const std::string& accountId, const std::string& password);

    // Forgets the password here and in the secret service.
    void forget(const std::string& accountId);

private:
    std::map<std::string, std::string> inMemory_;
    bool secretServiceMissing_ = false;
};

} // namespace quellix::mail
