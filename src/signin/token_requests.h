// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "signin/provider.h"
#include "signin/tokens.h"

#include <chrono>
#include <string_view>

namespace quellix::signin {

// The token endpoint's two grants, over HTTPS (plain HTTP to a loopback address only), each
// one POST bounded by `timeout`. Throws OAuthError: Refused for an answer of 400/401 (with or
// without an "error" field), Unreachable, or BadAnswer.

// The authorization code the redirect brought, with the PKCE verifier of its challenge and
// the redirect address the authorization request named.
Tokens redeemCode(const OAuthSettings& settings, std::string_view code, const text::SecretText& verifier,
                  std::string_view redirectUri, std::chrono::seconds timeout = std::chrono::seconds(30));

// New tokens for `refreshToken`. A provider that rotates refresh tokens sends a new one; the
// result then holds it, and the caller keeps it before using the access token (a replayed
// refresh token may revoke the whole chain). Otherwise the result keeps `refreshToken`.
Tokens refreshTokens(const OAuthSettings& settings, const text::SecretText& refreshToken,
                     std::chrono::seconds timeout = std::chrono::seconds(30));

} // namespace quellix::signin
