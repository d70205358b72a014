// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/account_address.h"
#include "imap/imap_session.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quellix::signin {

// How an account of a provider signs in with OAuth 2.0: the authorization code grant with
// PKCE, in the desktop's browser, the redirect coming to a listener on this computer.
struct OAuthSettings {
    std::string authorizationUrl;
    std::string tokenUrl;
    std::vector<std::string> scopes;
    // The id the provider registered this program under; empty until the user (or the build)
    // gives one: no sign-in can start without it.
    std::string clientId;
    imap::Authentication sasl = imap::Authentication::XOAuth2;
    // Where the provider sends the browser back. Empty: "http://127.0.0.1:<free port>/",
    // the port chosen for each sign-in; a fixed address for servers that compare it literally.
    std::string redirectUri;
    // What some providers (Google) call the client secret of a desktop program: no secret,
    // since every copy of the program holds it, but their token endpoint wants it sent. Empty
    // for providers that do without; sent only when set.
    std::string clientSecret;

    friend bool operator==(const OAuthSettings&, const OAuthSettings&) = default;
};

// What the program knows of a mail provider: the domains of its addresses, its IMAP server,
// and, for providers that want it, how to sign in with OAuth 2.0 instead of a password.
struct Provider {
    std::string id;
    std::string name;
    std::vector<std::string> domains;
    imap::Security security = imap::Security::Tls;
    std::string host;
    std::uint16_t port = 993;
    std::optional<OAuthSettings> oauth2;

    friend bool operator==(const Provider&, const Provider&) = default;
};

} // namespace quellix::signin
