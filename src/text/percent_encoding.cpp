// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/percent_encoding.h"

namespace quellix::text {

// Builds the encoded text byte by byte, so a UTF-8 character of several bytes becomes several %XX
// groups: "é" gives %C3%A9.
std::string percentEncoded(std::string_view text, char keep)
{
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        // Without the test for '\0', a NUL byte in the text would match the default `keep` and go
        // out raw.
        if (unreserved || (keep != '\0' && c == keep)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kDigits[byte >> 4];
            encoded += kDigits[byte & 0x0F];
        }
    }
    return encoded;
}

} // namespace quellix::text
