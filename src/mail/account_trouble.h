// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quellix::mail {

// Why an account's checks fail, for the window to tell in its own words: `message` is the
// session's (or the server's) sentence, and the kind says what the user can do about it.
struct AccountTrouble {
    enum class Kind {
        Failed,      // the pass failed, or the server's answers were wrong
        Certificate, // the server's certificate is not trusted: "Run" shows it to accept
        SignIn,      // the account's OAuth 2.0 sign-in no longer works: the user signs in again
    };
    Kind kind = Kind::Failed;
    std::string message;

    friend bool operator==(const AccountTrouble&, const AccountTrouble&) = default;
};

} // namespace quellix::mail
