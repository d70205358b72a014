// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/text_escape.h"

namespace quellix::text {

// Writes a text in a one-line form and reads it back. unescapeText() accepts exactly what
// escapeText() can produce, so a round trip returns the same bytes.
std::string escapeText(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        // The backslash has to be escaped too, or a text holding a backslash and a "t" would come
        // back as a TAB.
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
            escaped += c;
        }
    }
    return escaped;
}

std::optional<std::string> unescapeText(std::string_view escaped)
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
        // Steps onto the character after the backslash, and the loop's own increment then passes
        // it. The test comes before the read, so a trailing backslash never indexes past the end.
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
        default:
            return std::nullopt;
        }
    }
    return text;
}

} // namespace quellix::text
