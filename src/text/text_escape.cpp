// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/text_escape.h"

#include "text/hex_digit.h"

namespace quellix::text {
namespace {

// Turns texts into a one-line escaped form and back. Both public pairs share escape and unescape,
// and a flag chooses whether \xHH is part of the form. Text written with the flag on must be read
// with it on, since the plain reading refuses \x.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The cast matters where char is signed: bytes from 0x80 up would be negative and pass as below
// 0x20.
bool isControlByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

std::string escape(std::string_view text, bool controls)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\n':
            escaped += "\\n";
            break;
        default:
            // TAB, CR and LF were taken by the cases above; ESC, 0x1B, becomes \x1B here.
            if (controls && isControlByte(c)) {
                const auto byte = static_cast<unsigned char>(c);
                escaped += "\\x";
                escaped += kHexDigits[byte >> 4];
                escaped += kHexDigits[byte & 0xF];
            } else {
                escaped += c;
            }
        }
    }
    return escaped;
}

// Gives the whole text or nothing, never the part read before an error. Raw control bytes other
// than TAB, CR and LF are taken as they are, whatever the flag.
std::optional<std::string> unescape(std::string_view escaped, bool hexBytes)
{
    std::string text;
    text.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c == '\t' || c == '\r' || c == '\n')
            return std::nullopt;
        if (c != '\\') {
            text += c;
            continue;
        }
        // Moves on to the character after the backslash, which may not be there.
        if (++i == escaped.size())
            return std::nullopt;
        switch (escaped[i]) {
        case '\\':
            text += '\\';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        case 'n':
            text += '\n';
            break;
        case 'x': {
            // `i` stands on the 'x', so both digits must lie inside the text; "\x1" at the end
            // gives -1 and is refused.
            const int high = i + 2 < escaped.size() ? hexDigitValue(escaped[i + 1]) : -1;
            const int low = high >= 0 ? hexDigitValue(escaped[i + 2]) : -1;
            if (!hexBytes || low < 0)
                return std::nullopt;
            text += static_cast<char>(high << 4 | low);
            // Stops on the last digit; the loop's own step then passes it.
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return text;
}

} // namespace

std::string escapeText(std::string_view text)
{
    return escape(text, false);
}

std::optional<std::string> unescapeText(std::string_view escaped)
{
    return unescape(escaped, false);
}

std::string escapeControlText(std::string_view text)
{
    return escape(text, true);
}

std::optional<std::string> unescapeControlText(std::string_view escaped)
{
    return unescape(escaped, true);
}

} // namespace quellix::text
