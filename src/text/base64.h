// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

namespace quellix::text {

// Appends `bytes` in base64 (RFC 4648, padded with '=') to `out`, a character at a time with
// push_back, so that a secret's encoding goes straight into a SecretText and through no other
// buffer on the way.
template <typename Out>
void appendBase64(std::string_view bytes, Out& out)
{
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto byte = [&](std::size_t n) { return n < bytes.size() ? static_cast<unsigned char>(bytes[n]) : 0u; };
    for (std::size_t n = 0; n < bytes.size(); n += 3) {
        const unsigned group = byte(n) << 16 | byte(n + 1) << 8 | byte(n + 2);
        out.push_back(alphabet[group >> 18 & 0x3F]);
        out.push_back(alphabet[group >> 12 & 0x3F]);
        out.push_back(n + 1 < bytes.size() ? alphabet[group >> 6 & 0x3F] : '=');
        out.push_back(n + 2 < bytes.size() ? alphabet[group & 0x3F] : '=');
    }
}

} // namespace quellix::text
