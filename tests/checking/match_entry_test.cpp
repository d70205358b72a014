// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/match_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quellix::checking {
namespace {

using namespace std::string_view_literals;

// Checks matchEntry, which answers how one rule entry matches one text: not at all, perfectly, or
// partially. A single table pairs texts with entries, and one loop turns each row into a RuleEntry
// and compares the answer with the expected kind. Both kinds go through the function below, so a
// failing row prints words instead of enumerator numbers.
const char* nameOf(MatchKind kind)
{
    switch (kind) {
    case MatchKind::None:
        return "None";
    case MatchKind::Perfect:
        return "Perfect";
    case MatchKind::Partial:
        return "Partial";
    }
    // Reached just for a value outside the three enumerators. With no default label above, a
    // compiler that warns about unhandled enumerators can point here when a kind is added.
    return "?";
}

TEST(MatchEntry, AnswersEachRuleAgainstOneText)
{
    struct Case {
        const char* what;
        std::string_view text;
        std::string_view entry;
        bool exact;
        MatchKind expected;
    };
    // An exact rule can answer Perfect or None, a contains-rule Partial or None, even where its
    // text equals the whole message. Case folding covers ASCII letters alone: '@' (0x40) and '['
    // (0x5B) differ from '`' (0x60) and '{' (0x7B) by the same bit 0x20 that separates 'A' from
    // 'a', so folding without a range check would fail those rows. The sv suffix keeps the length,
    // so "a\0B" stays three bytes long.
    const Case cases[] = {
        // Whole-text rules.
        {"exact, same bytes", "cheap pills"sv, "cheap pills"sv, true, MatchKind::Perfect},
        {"exact, ASCII case only differs", "cheap pills"sv, "Cheap PILLS"sv, true, MatchKind::Perfect},
        {"exact, text holds more around it", "buy cheap pills now"sv, "cheap pills"sv, true, MatchKind::None},
        {"exact, text is a prefix of the rule", "cheap"sv, "cheap pills"sv, true, MatchKind::None},
        {"exact, non-ASCII letter case differs", "caf\xE9"sv, "CAF\xC9"sv, true, MatchKind::None},
        {"exact, same non-ASCII bytes, ASCII case differs", "caf\xE9"sv, "CAF\xE9"sv, true, MatchKind::Perfect},
        // Bytes next to the letters in the character set are not letters.
        {"exact, @[ is not `{", "@["sv, "`{"sv, true, MatchKind::None},
        {"exact, embedded zero byte", "a\0B"sv, "A\0b"sv, true, MatchKind::Perfect},

        // Contains-rules.
        {"contains, equal to the text", "cheap pills"sv, "cheap pills"sv, false, MatchKind::Partial},
        {"contains, in the middle, case differs", "buy CHEAP pills now"sv, "Cheap"sv, false, MatchKind::Partial},
        {"contains, at the start", "cheap pills"sv, "cheap"sv, false, MatchKind::Partial},
        {"contains, at the very end", "cheap pills"sv, "pills"sv, false, MatchKind::Partial},
        {"contains, found after a false start", "aaab"sv, "aab"sv, false, MatchKind::Partial},
        {"contains, not there", "cheap pills"sv, "offer"sv, false, MatchKind::None},
        {"contains, cut off by the end", "cheap pil"sv, "pills"sv, false, MatchKind::None},
        {"contains, rule longer than the text", "cheap"sv, "cheap pills"sv, false, MatchKind::None},
        {"contains, non-ASCII letter case differs", "un caf\xE9 noir"sv, "CAF\xC9"sv, false, MatchKind::None},
        {"contains, @[ is not `{", "x`{y"sv, "@["sv, false, MatchKind::None},

        // Empty rules and empty texts.
        {"empty contains-rule, any non-empty text", "x"sv, ""sv, false, MatchKind::Partial},
        {"empty contains-rule, empty text", ""sv, ""sv, false, MatchKind::None},
        {"empty exact rule, empty text", ""sv, ""sv, true, MatchKind::Perfect},
        {"empty exact rule, non-empty text", "x"sv, ""sv, true, MatchKind::None},
        {"empty text, contains-rule", ""sv, "x"sv, false, MatchKind::None},
        {"empty text, exact rule", ""sv, "x"sv, true, MatchKind::None},
    };
    for (const Case& c : cases) {
        // Building the string from the view copies its full length, so a zero byte inside an entry
        // does not cut it short.
        const RuleEntry entry{std::string(c.entry), c.exact};
        // One side is made a std::string so that the characters are compared; with two const char
        // pointers EXPECT_EQ would compare addresses.
        EXPECT_EQ(nameOf(matchEntry(c.text, entry)), std::string(nameOf(c.expected))) << c.what;
    }
}

} // namespace
} // namespace quellix::checking
