// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/secret_text.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quellix::signin {

// Proof Key for Code Exchange: the verifier stays here until the code is redeemed with it,
// the challenge goes out in the authorization address. Whoever catches the redirect's code on
// its way cannot redeem it without the verifier.
struct Pkce {
    text::SecretText verifier;
    std::string challenge;
};

// `bytes` bytes from the kernel's random source, in base64url without padding: 32 bytes give 43
// characters. Throws std::system_error when the kernel gives none.
text::SecretText randomBase64Url(std::size_t bytes);

// The S256 challenge of `verifier`: base64url, without padding, of its SHA-256.
std::string s256Challenge(std::string_view verifier);

// A verifier of 43 characters (256 random bits) and its S256 challenge.
Pkce newPkce();

} // namespace quellix::signin
