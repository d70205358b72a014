// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/multi_pattern_search.h"

#include "checking/random_draw.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quellix::checking {
namespace {

using namespace std::string_view_literals;
using Found = MultiPatternSearch::Found;

// Checks MultiPatternSearch, which is built from a list of patterns and reports the lowest and
// highest index among those that occur in a text. A hand-written table covers the edge cases, and
// a randomised test compares many more sets with a plain search that tries the patterns one at a
// time. Both tests turn results into words before comparing them, so a failure can be read
// directly.
constexpr Found kNothing{};

// Both ends are inclusive indexes into the pattern list, so between(1, 1) means that pattern 1
// alone was found.
Found between(std::uint32_t first, std::uint32_t last)
{
    return Found{first, last};
}

std::string describe(const Found& found)
{
    // An empty result becomes one fixed word, so whatever first and last hold in that case plays
    // no part in the comparison.
    if (!found.any())
        return "nothing";
    return "first " + std::to_string(found.first) + ", last " + std::to_string(found.last);
}

// Every pattern tried on its own with std::string_view::find.
Found findOneByOne(const std::vector<std::string_view>& patterns, std::string_view text)
{
    // Starts as "nothing" and is widened by each pattern that occurs. For he, she, his, hers in
    // "ushers", indexes 0, 1 and 3 are included and the result is 0 to 3; the range does not
    // promise that everything between its ends occurs.
    Found found;
    for (std::uint32_t p = 0; p < patterns.size(); ++p) {
        // An empty pattern is found at position 0 of any text, the empty one included, which sets
        // the rule the automaton has to follow.
        if (text.find(patterns[p]) != std::string_view::npos)
            found.include(between(p, p));
    }
    return found;
}

TEST(MultiPatternSearch, FindsTheFirstAndLastPatternThatOccur)
{
    struct Case {
        const char* what;
        std::vector<std::string_view> patterns;
        std::string_view text;
        Found expected;
    };
    const Case cases[] = {
        {"no patterns", {}, "anything"sv, kNothing},
        {"no patterns, empty text", {}, ""sv, kNothing},
        {"an empty pattern occurs in any text", {"x"sv, ""sv}, "abc"sv, between(1, 1)},
        {"an empty pattern occurs in the empty text", {""sv, "a"sv}, ""sv, between(0, 0)},
        {"a pattern is not found in the empty text", {"a"sv}, ""sv, kNothing},
        {"the whole text", {"abc"sv}, "abc"sv, between(0, 0)},
        {"at the start", {"zz"sv, "ab"sv}, "abc"sv, between(1, 1)},
        {"at the end", {"bc"sv, "zz"sv}, "abc"sv, between(0, 0)},
        {"longer than the text", {"abcd"sv}, "abc"sv, kNothing},
        {"the text is a piece of the pattern", {"xabcx"sv}, "abc"sv, kNothing},
        {"bytes are not folded", {"ABC"sv, "b"sv}, "abc"sv, between(1, 1)},
        {"none of many", {"ax"sv, "xb"sv, "ac"sv, "abd"sv}, "abcabc"sv, kNothing},
        {"overlapping words", {"he"sv, "she"sv, "his"sv, "hers"sv}, "ushers"sv, between(0, 3)},
        {"only the middle ones", {"q"sv, "sh"sv, "er"sv, "w"sv}, "ushers"sv, between(1, 2)},
        {"repeated patterns give their first and last place",
         {"b"sv, "a"sv, "b"sv, "c"sv, "b"sv},
         "xbx"sv,
         between(0, 4)},
        // The automaton goes deep on "abcd" and must fall back to "bc" and "c" on 'e'.
        {"found after a long false start", {"abcd"sv, "bce"sv}, "abce"sv, between(1, 1)},
        {"a suffix found inside a longer pattern's path", {"abcd"sv, "bc"sv}, "abcx"sv, between(1, 1)},
        {"suffixes of suffixes", {"abc"sv, "bc"sv, "c"sv}, "zabc"sv, between(0, 2)},
        {"a suffix's suffix alone", {"abcd"sv, "bcx"sv, "c"sv}, "abcz"sv, between(2, 2)},
        {"after a false start that repeats itself", {"aab"sv}, "aaab"sv, between(0, 0)},
        {"one byte found again and again", {"a"sv}, "aaaaaaaa"sv, between(0, 0)},
        {"bytes above 0x7F", {"\xE9t\xE9"sv, "\xC9"sv}, "caf\xE9t\xE9"sv, between(0, 0)},
        {"0xFF and 0x80 are bytes like any other", {"\xFF\x80"sv}, "a\xFF\x80z"sv, between(0, 0)},
        {"zero bytes", {"a\0b"sv, "\0\0"sv}, "xa\0b\0"sv, between(0, 0)},
        {"two zero bytes in a row", {"a\0b"sv, "\0\0"sv}, "x\0\0y"sv, between(1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new search for each row, so no row can depend on what an earlier one left behind.
        const MultiPatternSearch search(c.patterns);
        EXPECT_EQ(describe(search.find(c.text)), describe(c.expected));
        // The table itself is checked against plain searching, so that a wrong row shows.
        EXPECT_EQ(describe(findOneByOne(c.patterns, c.text)), describe(c.expected));
    }
}

// A few byte values, so that patterns overlap and share prefixes and suffixes often; the zero
// byte and bytes above 0x7F among them.
class RandomBytes : public RandomDraw {
public:
    using RandomDraw::RandomDraw;

    // The literal has eight bytes with a and b twice, so each of those is drawn two times in eight
    // and the others once. The sv suffix keeps the zero byte and what follows it. The base class
    // must be named in the call, because this one-argument function hides the two-argument one.
    std::string text(std::size_t maxLength) { return RandomDraw::text("abcab\0\x80\xFF"sv, maxLength); }
};

TEST(MultiPatternSearch, AgreesWithSearchingEachPatternOnRandomSets)
{
    RandomBytes random(31337);
    std::size_t someFound = 0;
    std::size_t noneFound = 0;
    // 400 sets with 30 texts each make 12,000 comparisons. Every tenth set draws up to 299
    // patterns, the others up to 19.
    for (int set = 0; set < 400; ++set) {
        // Sets from none to a few hundred patterns; many repeat and some are empty.
        std::vector<std::string> owned(random.pick(set % 10 == 0 ? 300 : 20));
        for (std::string& pattern : owned)
            pattern = random.text(random.pick(2) == 0 ? 3 : 8);
        // These views point into the strings of owned, which must not be changed or resized while
        // patterns is in use.
        const std::vector<std::string_view> patterns(owned.begin(), owned.end());
        const MultiPatternSearch search(patterns);
        for (int t = 0; t < 30; ++t) {
            const std::string text = random.text(t % 3 == 0 ? 60 : 6);
            const Found want = findOneByOne(patterns, text);
            // Stops at the first difference. The message gives the text's size and not its bytes,
            // which may be zero or above 0x7F.
            ASSERT_EQ(describe(search.find(text)), describe(want))
                << "set " << set << ", text of " << text.size() << " bytes";
            (want.any() ? someFound : noneFound) += 1;
        }
    }
    // Both outcomes must come up often for the comparison to mean something.
    EXPECT_GT(someFound, 2000U);
    EXPECT_GT(noneFound, 1000U);
}

} // namespace
} // namespace quellix::checking
