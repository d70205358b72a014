// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/account_address.h"
#include "imap/imap_session.h"
#include "text/secret_text.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace quellix::tool {

// The environment variable whose access token imap-check signs in with, without the flow.
inline constexpr const char* kAccessTokenVariable = "QUELLIX_IMAP_ACCESS_TOKEN";

// How imap-check signs in with OAuth 2.0.
struct ToolToken {
    imap::Authentication mechanism = imap::Authentication::XOAuth2;
    text::SecretText accessToken;
};

// The token imap-check signs in to `address` with, or nothing when it logs in with a password:
// QUELLIX_IMAP_ACCESS_TOKEN's when it is set (for XOAUTH2, or for the SASL mechanism of the
// provider `providerId` names), else, when `providerId` is given, a new one from signing in
// through that provider in the user's browser: the authorization address is written on
// `err`, and opened with xdg-open unless `openBrowser` is false; the wait for the browser's
// return is bounded. The providers are those of the program's folders, a damaged file told
// on `err`. Throws std::runtime_error with a message for the user, never holding a token.
std::optional<ToolToken> toolToken(const imap::AccountAddress& address, const std::optional<std::string>& providerId,
                                   bool openBrowser, std::ostream& err);

} // namespace quellix::tool
