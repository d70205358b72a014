// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/glewlwyd_server.h"
#include "support/loopback_http.h"
#include "support/random_secret.h"
#include "text/percent_encoding.h"

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace quellix::test {

// `bytes` in base64, as GnuTLS writes it: the tests' own encoder, apart from the program's.
inline std::string gnutlsBase64(std::string_view bytes)
{
    const gnutls_datum_t data{reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())),
                              static_cast<unsigned>(bytes.size())};
    gnutls_datum_t encoded{};
    if (gnutls_base64_encode2(&data, &encoded) != 0)
        return {};
    std::string text(reinterpret_cast<const char*>(encoded.data), encoded.size);
    gnutls_free(encoded.data);
    return text;
}

// PKCE's S256 challenge: the verifier's SHA-256 in base64url without padding.
inline std::string s256Challenge(const std::string& verifier)
{
    unsigned char digest[32];
    if (gnutls_hash_fast(GNUTLS_DIG_SHA256, verifier.data(), verifier.size(), digest) != 0)
        return {};
    std::string challenge = gnutlsBase64(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
    for (char& ch : challenge)
        ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;
    return challenge.substr(0, challenge.find('='));
}

inline std::string randomText(std::size_t length)
{
    return std::string(randomSecret(length).view());
}

// The authorization address a desktop program opens in the user's browser, for the scopes
// `openid mail`; `challengeQuery` carries PKCE's fields (or nothing).
inline std::string authorizationAddress(const GlewlwydServer& server, const std::string& state,
                                        const std::string& challengeQuery)
{
    return server.authorizationEndpoint() + "?response_type=code&client_id=" + server.options().clientId +
           "&redirect_uri=" + text::percentEncoded(server.options().redirectUri) +
           "&scope=openid%20mail&state=" + state + "&nonce=" + randomText(16) + challengeQuery;
}

// The token request for `code`; `verifierField` is "&code_verifier=…" (or nothing).
inline HttpAnswer redeemCode(const GlewlwydServer& server, const std::string& code, const std::string& verifierField)
{
    return server.request("POST", "/api/oidc/token", {"Content-Type: application/x-www-form-urlencoded"},
                          "grant_type=authorization_code&client_id=" + server.options().clientId + "&redirect_uri=" +
                              text::percentEncoded(server.options().redirectUri) + "&code=" + code + verifierField);
}

struct GlewlwydTokens {
    std::string accessToken;
    std::string refreshToken;
};

// Tokens for the server's user, got as a desktop program gets them (authorization code with
// PKCE S256, the test playing the browser); throws std::runtime_error when a step fails.
inline GlewlwydTokens signedInTokens(const GlewlwydServer& server)
{
    const std::string verifier = randomText(64);
    const std::string redirect = server.signInAndConsent(authorizationAddress(
        server, randomText(16), "&code_challenge=" + s256Challenge(verifier) + "&code_challenge_method=S256"));
    const std::string code = queryValue(redirect, "code");
    if (code.empty())
        throw std::runtime_error("no code in the redirect " + redirect);
    const HttpAnswer answer = redeemCode(server, code, "&code_verifier=" + verifier);
    const nlohmann::json tokens = nlohmann::json::parse(answer.body, nullptr, false);
    if (answer.status != 200 || !tokens.is_object() || tokens.value("access_token", "").empty())
        throw std::runtime_error("no tokens for the code: " + std::to_string(answer.status) + " " + answer.body);
    return {tokens.value("access_token", ""), tokens.value("refresh_token", "")};
}

} // namespace quellix::test
