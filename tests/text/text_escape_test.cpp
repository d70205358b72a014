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

TEST(TextEscape, ControlFormEscapesEveryC0ByteAndDelAndReadsThemBack)
{
    struct Case {
        char byte;
        const char* escaped;
    };
    const Case cases[] = {
        {'\0', "\\x00"},
        {'\x01', "\\x01"},
        {'\a', "\\x07"},
        {'\b', "\\x08"},
        {'\t', "\\t"},
        {'\n', "\\n"},
        {'\v', "\\x0B"},
        {'\f', "\\x0C"},
        {'\r', "\\r"},
        {'\x0E', "\\x0E"},
        {'\x1B', "\\x1B"},
        {'\x1F', "\\x1F"},
        {'\x7F', "\\x7F"},
        {'\\', "\\\\"},
        // Printable ASCII and every byte above DEL stay as they are.
        {' ', " "},
        {'~', "~"},
        {'\x80', "\x80"},
        {'\x9B', "\x9B"},
        {'\xFF', "\xFF"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("a") + c.byte + "b";
        const std::string escaped = std::string("a") + c.escaped + "b";
        EXPECT_EQ(escapeControlText(text), escaped) << int(static_cast<unsigned char>(c.byte));
        EXPECT_EQ(unescapeControlText(escaped), text) << escaped;
    }
    // Every byte, in one text: nothing below the blank or DEL is left raw, and it reads back.
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const std::string escaped = escapeControlText(all);
    for (const char c : escaped)
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == '\x7F') << int(c);
    EXPECT_EQ(unescapeControlText(escaped), all);
    // The form without control escapes is left as it was.
    EXPECT_EQ(escapeText("\x1B[2K"), "\x1B[2K");
}

TEST(TextEscape, ControlFormReadsHexInEitherCaseAndRefusesAShortOne)
{
    EXPECT_EQ(unescapeControlText("\\x1b\\x41"), "\x1B"
                                                 "A");
    for (const char* bad : {"\\x", "\\x1", "\\xG0", "\\x1G", "a\\", "\\T", "raw\ttab"})
        EXPECT_EQ(unescapeControlText(bad), std::nullopt) << bad;
}

} // namespace
} // namespace quellix::text
