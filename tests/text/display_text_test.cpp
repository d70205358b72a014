// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/display_text.h"

#include <gtest/gtest.h>

namespace quellix::text {
namespace {

TEST(DisplayText, Utf8IsShownAsItIs)
{
    for (const char* text : {"", "plain", "caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80"}) {
        EXPECT_TRUE(isUtf8(text)) << text;
        EXPECT_EQ(displayUtf8(text), text);
    }
}

TEST(DisplayText, OtherBytesAreReadAsWindows1252)
{
    struct Case {
        const char* bytes;
        const char* shown;
    };
    const Case cases[] = {
        {"caf\xE9", "caf\xC3\xA9"},   // é
        {"\x80 5", "\xE2\x82\xAC 5"}, // €
        {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {"\x81", "\xC2\x81"},                                 // unassigned: its own control character
        {"\xC3", "\xC3\x83"},                                 // a lone lead byte is Ã
        {"\xE0\x80\x80", "\xC3\xA0\xE2\x82\xAC\xE2\x82\xAC"}, // an overlong form is not UTF-8
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},     // nor is a surrogate
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(isUtf8(c.bytes)) << c.bytes;
        EXPECT_EQ(displayUtf8(c.bytes), c.shown) << c.bytes;
    }
}

} // namespace
} // namespace quellix::text
