// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/byte_search.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace quellix::text {
namespace {

using namespace std::string_view_literals;

// Checks two forward searches, for one byte and for either of two; both answer with the text's
// size when nothing is left to find, so a result must be compared with the size before it is used
// as an index.
TEST(ByteSearch, NextByteFindsTheFirstPlaceAtOrAfterTheStart)
{
    const std::string_view text = "a<b<c"sv;
    EXPECT_EQ(nextByte(text, 0, '<'), 1U);
    EXPECT_EQ(nextByte(text, 1, '<'), 1U);
    EXPECT_EQ(nextByte(text, 2, '<'), 3U);
    EXPECT_EQ(nextByte(text, 4, '<'), text.size());
    EXPECT_EQ(nextByte(text, 99, '<'), text.size());
    EXPECT_EQ(nextByte(""sv, 0, '<'), 0U);
    EXPECT_EQ(nextByte("x\0y"sv, 0, '\0'), 1U);
}

// Every place of either byte, found by asking at rising positions.
std::vector<std::size_t> placesOfEither(std::string_view text, char first, char second)
{
    std::vector<std::size_t> places;
    NextOfTwoBytes next(text, first, second);
    // Asking at one past each find keeps the same place from coming back. In the nine-byte
    // "<a>b<<c>>" the last find is 8, so the loop asks at 9, gets the size and ends.
    for (std::size_t at = next.at(0); at < text.size(); at = next.at(at + 1))
        places.push_back(at);
    return places;
}

TEST(ByteSearch, NextOfTwoBytesFindsEitherInTurn)
{
    EXPECT_EQ(placesOfEither("<a>b<<c>>"sv, '<', '>'), (std::vector<std::size_t>{0, 2, 4, 5, 7, 8}));
    EXPECT_EQ(placesOfEither("only <"sv, '<', '>'), (std::vector<std::size_t>{5}));
    EXPECT_EQ(placesOfEither("> first"sv, '<', '>'), (std::vector<std::size_t>{0}));
    EXPECT_EQ(placesOfEither("none"sv, '<', '>'), (std::vector<std::size_t>{}));
    EXPECT_EQ(placesOfEither(""sv, '<', '>'), (std::vector<std::size_t>{}));
    EXPECT_EQ(placesOfEither("a\r\n\rb\n"sv, '\r', '\n'), (std::vector<std::size_t>{1, 2, 3, 5}));
}

TEST(ByteSearch, NextOfTwoBytesSkipsWhatLiesBeforeTheAskedPosition)
{
    const std::string_view text = "<ab>cd<"sv;
    // One object answers all four questions, asked in rising order: the '<' at 0 is passed over
    // unreported, and asking at 3 again shows that a find is not used up.
    NextOfTwoBytes next(text, '<', '>');
    EXPECT_EQ(next.at(1), 3U);
    EXPECT_EQ(next.at(3), 3U);
    EXPECT_EQ(next.at(5), 6U);
    EXPECT_EQ(next.at(7), text.size());
}

} // namespace
} // namespace quellix::text
