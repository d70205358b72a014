// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/ascii_case.h"

#include <gtest/gtest.h>

namespace quellix::text {
namespace {

using namespace std::string_view_literals;

// Pins down case handling for ASCII letters only: folding a text, comparing two texts, and finding
// an already lower-case word in a text of either case. Bytes above 0x7F must come through
// unchanged and must match exactly.
TEST(AsciiCase, FoldsOnlyAsciiLetters)
{
    // "ÄÖ" in UTF-8 and in Windows-1252, digits and punctuation stay as they are.
    EXPECT_EQ(lowerAscii("Cheap OFFER 42! \xC3\x84\xC3\x96 \xC4\xD6 [Z]@"),
              "cheap offer 42! \xC3\x84\xC3\x96 \xC4\xD6 [z]@");
    EXPECT_EQ(lowerAscii(""), "");
}

TEST(AsciiCase, EqualityNeedsSameLengthAndFoldedBytes)
{
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    // The sv suffix takes the length from the literal, so "a\0b" is three bytes; cut at its NUL,
    // the last pair would be "a" against "a" and count as equal.
    const Case cases[] = {
        {"Hello"sv, "hELLO"sv, true},   {""sv, ""sv, true},
        {"Hello"sv, "Hello "sv, false}, {"\xC4pfel"sv, "\xE4pfel"sv, false}, // non-ASCII letters are not folded
        {"a\0b"sv, "A\0B"sv, true},     {"a\0b"sv, "a\0c"sv, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(equalsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(AsciiCase, FoldedWordSearchStaysInsideTheText)
{
    EXPECT_TRUE(hasFoldedWordAt("my INBOX", 3, "inbox"));
    // From position 3 only four bytes are left, one too few for the word.
    EXPECT_FALSE(hasFoldedWordAt("my INBO", 3, "inbox"));
    // Position 6 lies past the end of a five-byte text, where an unsigned size minus position
    // would wrap round.
    EXPECT_FALSE(hasFoldedWordAt("inbox", 6, "inbox"));
    // Position 1 is the very end of "x", where an empty word still fits.
    EXPECT_TRUE(hasFoldedWordAt("x", 1, ""));
    EXPECT_TRUE(containsFoldedWord("https://mail.example/InBox?x=1", "inbox"));
    EXPECT_TRUE(containsFoldedWord("AddressBook", "address"));
    EXPECT_FALSE(containsFoldedWord("", "inbox"));
    EXPECT_FALSE(containsFoldedWord("inbo", "inbox"));
}

} // namespace
} // namespace quellix::text
