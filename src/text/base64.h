// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

namespace quellix::text {

enum class Base64Form {
    Padded,            // RFC 4648's base64, '+' and '/', the last group padded with '=' (SASL)
    UrlWithoutPadding, // base64url, '-' and '_', no padding (PKCE, OAuth's random values)
};

// Appends `bytes` in base64 of `form` to `out`, a character at a time with push_back, so that
// a secret's encoding goes straight into a SecretText and through no other buffer on the way.
template <typename Out>
void appendBase64(std::string_view bytes, Out& out, Base64Form form = Base64Form::Padded)
{
    const std::string_view alphabet = form == Base64Form::Padded
                                          ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
                                          : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const auto byte = [&](std::size_t n) { return n < bytes.size() ? static_cast<unsigned char>(bytes[n]) : 0u; };
    for (std::size_t n = 0; n < bytes.size(); n += 3) {
        const unsigned group = byte(n) << 16 | byte(n + 1) << 8 | byte(n + 2);
        out.push_back(alphabet[group >> 18 & 0x3F]);
        out.push_back(alphabet[group >> 12 & 0x3F]);
        if (n + 1 < bytes.size())
            out.push_back(alphabet[group >> 6 & 0x3F]);
        else if (form == Base64Form::Padded)
            out.push_back('=');
        if (n + 2 < bytes.size())
            out.push_back(alphabet[group & 0x3F]);
        else if (form == Base64Form::Padded)
            out.push_back('=');
    }
}

} // namespace quellix::text
