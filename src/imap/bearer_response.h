// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/imap_session.h"
#include "text/secret_text.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace quellix::imap {

// Where a mailbox signs in with an OAuth 2.0 access token, as the SASL response names it.
struct BearerAccount {
    std::string_view user;
    std::string_view host; // without the brackets of an IPv6 address
    std::uint16_t port = 0;
};

// The client's SASL response that hands `token` over for `mechanism` (XOAuth2 or
// OAuthBearer), base64-encoded as AUTHENTICATE sends it:
//   XOAUTH2:     "user=" USER ^A "auth=Bearer " TOKEN ^A ^A
//   OAUTHBEARER: "n,a=" USER "," ^A "host=" HOST ^A "port=" PORT ^A "auth=Bearer " TOKEN ^A ^A
// (RFC 7628; ',' and '=' in the user written "=2C" and "=3D"). Nothing when the token holds a
// character a bearer token cannot (RFC 6750), or the user or host a control character that
// would end a field early: such a response would say something else than meant.
std::optional<text::SecretText> bearerResponse(Authentication mechanism, const BearerAccount& account,
                                               const text::SecretText& token);

} // namespace quellix::imap
