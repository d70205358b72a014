// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/html_text.h"

namespace quellix::text {

// Replaces each special character with its entity in a single pass, so the "&" of an entity just
// written is not escaped again; "&lt;" as input becomes "&amp;lt;".
std::string escapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

} // namespace quellix::text
