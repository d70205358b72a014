// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/utf8_cut.h"

#include <gtest/gtest.h>

#include <string>

namespace quellix::text {
namespace {

TEST(Utf8Cut, NeverEndsInsideAUtf8Character)
{
    const std::string euro = "\xE2\x82\xAC";      // three bytes
    const std::string smile = "\xF0\x9F\x98\x80"; // four bytes
    struct Case {
        std::string text;
        std::size_t max;
        std::string expected;
    };
    const Case cases[] = {
        {"abc", 5, "abc"},
        {"abcdef", 3, "abc"},
        {"ab" + euro, 3, "ab"},        // cut would fall after the first byte
        {"ab" + euro, 4, "ab"},        // ... after the second byte
        {"ab" + euro, 5, "ab" + euro}, // fits
        {"ab" + euro + "c", 5, "ab" + euro},
        {"a" + smile + "b", 4, "a"},
        {"a" + smile + "b", 5, "a" + smile},
        {"\xC3\xA9\xC3\xA9", 3, "\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cutWithoutSplittingUtf8(c.text, c.max), c.expected) << c.text << " at " << c.max;
}

TEST(Utf8Cut, BytesThatAreNotUtf8AreCutExactly)
{
    // Windows-1252: "é" is 0xE9 followed by plain letters, not a UTF-8 sequence.
    EXPECT_EQ(cutWithoutSplittingUtf8("caf\xE9s", 4), "caf\xE9");
    EXPECT_EQ(cutWithoutSplittingUtf8("ab\xE9"
                                      "cd",
                                      3),
              "ab\xE9");
    // A run of stray continuation bytes has no lead byte to back up to.
    EXPECT_EQ(cutWithoutSplittingUtf8("a\x80\x80\x80\x80\x80", 3), "a\x80\x80");
    // A lead byte whose sequence is broken after the cut is not a character either.
    EXPECT_EQ(cutWithoutSplittingUtf8("ab\xE2\x82x", 3), "ab\xE2");
}

TEST(Utf8Cut, A300ByteTextKeepsAtMost255Bytes)
{
    std::string text;
    while (text.size() < 300)
        text += "\xC3\xA9"; // "é", two bytes each
    const auto cut = cutWithoutSplittingUtf8(text, 255);
    EXPECT_EQ(cut.size(), 254U);
    EXPECT_EQ(cut, text.substr(0, 254));
}

} // namespace
} // namespace quellix::text
