// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/display_text.h"

#include <array>
#include <cstdint>

namespace quellix::text {
namespace {

// Windows-1252 at 0x80..0x9F; 0 where the code page leaves a byte unassigned (such a byte is
// shown as the control character of the same number, as Latin-1 would).
constexpr std::array<std::uint16_t, 32> kHighControls{0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// There is no four-byte form, so `code` must stay below 0x10000, as a single byte or a 16-bit
// table entry does. 0x20AC comes out as E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

// Goes sequence by sequence: the lead byte sets the length and the range allowed for the second
// byte, and the bytes after that need only be continuations. Empty input counts as well-formed.
bool isUtf8(std::string_view bytes) noexcept
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 could start only overlong forms, so they are refused below, like a stray
        // continuation byte or F5 and up.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F0 with a second byte under 90 would be overlong, and F4 with one over 8F would pass
            // U+10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // `i` is below the size here, so the subtraction cannot wrap; a sequence cut off by the
        // end is refused before its bytes are read.
        if (bytes.size() - i < length)
            return false;
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (second < low || second > high)
            return false;
        for (std::size_t k = 2; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

// The choice is made for the whole text: one malformed byte makes every byte read as Windows-1252.
std::string displayUtf8(std::string_view bytes)
{
    if (isUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // 0x80 maps to U+20AC; 0x81 finds 0 in the table and stays U+0081; 0xE9 lies outside the
        // table and is U+00E9 already.
        const std::uint16_t mapped = (byte >= 0x80 && byte <= 0x9F) ? kHighControls[byte - 0x80] : 0;
        appendUtf8(out, mapped != 0 ? mapped : byte);
    }
    return out;
}

} // namespace quellix::text
