// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace quellix::signin {

// Why a sign-in or a token request did not give tokens; what() says it for the user and never
// holds a token, a code or a verifier.
class OAuthError : public std::runtime_error {
public:
    enum class Kind {
        Unreachable, // the provider's server could not be reached, or TLS with it failed
        Refused,     // the provider refused the grant (invalid_grant and the like): sign in again
        BadAnswer,   // the provider's answer was not one the flow understands
        Denied,      // the user (or the provider) declined the sign-in in the browser
        Forged,      // the redirect came with another state than the one sent
        TimedOut,    // no redirect came within the wait
        Cancelled,   // the caller cancelled the wait
        NoClientId,  // the provider's settings have no client id yet
    };

    OAuthError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

} // namespace quellix::signin
