// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/secret_text.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace quellix::signin {

// What a sign-in gave: the access token an IMAP session authenticates with, until `expiry`,
// and the refresh token that gets the next one without the user. Never logged, shown or
// written anywhere but the secret service.
struct Tokens {
    text::SecretText accessToken;
    // Empty when the provider gave none: the user signs in again once the access token expired.
    text::SecretText refreshToken;
    std::chrono::system_clock::time_point expiry{};
};

// True when the access token has expired, or expires within `margin` of `now`, and must be
// renewed before a session uses it.
bool needsRenewal(const Tokens& tokens, std::chrono::system_clock::time_point now,
                  std::chrono::seconds margin = std::chrono::seconds(60));

// The tokens as one text for the secret service, and read back; none for a text that is not
// one tokenRecord() wrote.
text::SecretText tokenRecord(const Tokens& tokens);
std::optional<Tokens> parseTokenRecord(std::string_view record);

} // namespace quellix::signin
