// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/text_escape.h"

#include <gtest/gtest.h>

namespace quellix::text {
namespace {

// Checks escaping in both directions over one table, then that the reader returns nullopt for text
// the escaper could not have written.
TEST(TextEscape, EscapesExactlyBackslashTabCrLfAndReadsThemBack)
{
    struct Case {
        std::string text;
        std::string escaped;
    };
    // The explicit length of 12 in the last row keeps the bytes after the NUL in the string.
    const Case cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a\\b", "a\\\\b"},
        {"\t\r\n", "\\t\\r\\n"},
        {"\\n", "\\\\n"}, // a backslash followed by n, not a line break
        {std::string("nul\0byte \x01 \xE9", 12), std::string("nul\0byte \x01 \xE9", 12)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escapeText(c.text), c.escaped);
        EXPECT_EQ(unescapeText(c.escaped), c.text);
    }
}

TEST(TextEscape, RefusesWhatNoEscapedTextHolds)
{
    // In turn: a lone backslash at the end, two unknown escapes, and raw control characters.
    for (const char* bad : {"a\\", "a\\x41", "\\T", "raw\ttab", "raw\rcr", "raw\nlf"})
        EXPECT_EQ(unescapeText(bad), std::nullopt) << bad;
}

} // namespace
} // namespace quellix::text
