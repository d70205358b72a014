// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "signin/provider.h"

#include <string>

namespace quellix::signin {

// What one sign-in adds to the provider's authorization address. None of it is secret: the
// address goes to the browser, and from there perhaps into its history.
struct AuthorizationParameters {
    std::string redirectUri;
    std::string state;
    std::string challenge; // S256
    // Sent when "openid" is among the scopes: an OpenID provider may insist on one.
    std::string nonce;
    // The address the user signs in as; not sent when empty.
    std::string loginHint;
};

// The address the user's browser opens to sign in: the provider's authorization address
// with response_type=code, the client id, the redirect address, the scopes (space-joined),
// the state, the challenge and its method, and the nonce and login_hint where they apply,
// each percent-encoded. A query the provider's address already has is kept, the parameters
// following it.
std::string authorizationAddress(const OAuthSettings& settings, const AuthorizationParameters& parameters);

} // namespace quellix::signin
