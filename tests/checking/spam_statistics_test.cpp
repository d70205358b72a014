// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/spam_statistics.h"

#include "checking/day_stamp.h"
#include "platform/io_error.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace quellix::checking {
namespace {

using namespace std::chrono;

// Checks how statistics are drawn from the spam log and the day history. The tests go from the
// inside out: first the rule text taken from one log line, then the tally of rules over a whole
// log, then the gathering that joins the tally with the daily counts in the settings store. The
// first two work on strings in memory, while the last uses a temporary folder with a real settings
// file and log.
TEST(SpamStatistics, DecidingRuleReadsOnlyWholeDecisionLines)
{
    struct Case {
        const char* line;
        std::optional<std::string_view> rule;
    };
    // A line counts when it starts with Spam[ or NoSp[ in that exact case, has "]: " after the
    // stamp, and has text behind its last rule mark. The rule is then everything after that mark,
    // so an entry that is itself empty still yields "spam_list= perfect match".
    const Case cases[] = {
        {"Spam[12/15/2026]: a@b.c->cheap pills ||| Rule: spam_list=cheap partial match",
         "spam_list=cheap partial match"},
        {"NoSp[12/15/2026]: boss@work->hello ||| Rule: Friends_list=boss@work perfect match",
         "Friends_list=boss@work perfect match"},
        // A title that fakes a rule: the last mark names the rule.
        {"Spam[12/15/2026]: x->win ||| Rule: fake ||| Rule: spam_list=win partial match",
         "spam_list=win partial match"},
        {"Spam[12/15/2026]: ->  ||| Rule: spam_list= perfect match", "spam_list= perfect match"},
        {"", std::nullopt},
        {"Spam[12/15/2026]: a->b ||| Rule: ", std::nullopt},                          // no rule after the mark
        {"Spam[12/15/2026]: a->b |||", std::nullopt},                                 // no rule text at all
        {"Spam[12/15/2026] a->b ||| Rule: spam_list=b partial match", std::nullopt},  // no "]: "
        {"spam[12/15/2026]: a->b ||| Rule: spam_list=b partial match", std::nullopt}, // case
        {"Junk[12/15/2026]: a->b ||| Rule: spam_list=b partial match", std::nullopt},
        {"Spam[ ||| Rule: x]: a->b", std::nullopt}, // mark before the stamp ends
        {"hand-written note", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decidingRule(c.line), c.rule) << '"' << c.line << '"';
}

TEST(SpamStatistics, TopRulesCountAcrossAnyLineBreaksMostFirstTiesByText)
{
    // CR LF, LF and CR alone each end a line here, and the last line has no break at all. The
    // garbage line and the empty line must add nothing to the tally.
    const std::string log = "Spam[12/14/2026]: a->x ||| Rule: spam_list=x partial match\r\n"
                            "NoSp[12/14/2026]: b->y ||| Rule: not_spam_list=y perfect match\n"
                            "garbage line\r"
                            "Spam[12/15/2026]: c->x ||| Rule: spam_list=x partial match\r\n"
                            "\r\n"
                            "Spam[12/15/2026]: d->z ||| Rule: Not_Friend_list=d perfect match\r\n"
                            "Spam[12/15/2026]: e->x ||| Rule: spam_list=x partial match"; // no break
    // The two rules with one line each are ordered by their bytes: 'N' (0x4E) comes before 'n'
    // (0x6E), although the not_spam_list line stands earlier in the log.
    EXPECT_EQ(topRules(log), (std::vector<RuleTally>{{"spam_list=x partial match", 3},
                                                     {"Not_Friend_list=d perfect match", 1},
                                                     {"not_spam_list=y perfect match", 1}}));
    EXPECT_EQ(topRules(log, 1), (std::vector<RuleTally>{{"spam_list=x partial match", 3}}));
    EXPECT_TRUE(topRules("").empty());
}

TEST(SpamStatistics, TopRulesKeepsTheTwentyMostDeciding)
{
    std::string log;
    // Rule r0 gets one line, r1 two, and so on up to r24 with 25, so no two rules tie and the
    // expected order is fixed.
    for (int rule = 0; rule < 25; ++rule) {
        for (int line = 0; line <= rule; ++line)
            log += "Spam[12/15/2026]: s->t ||| Rule: spam_list=r" + std::to_string(rule) + " partial match\r\n";
    }
    const auto top = topRules(log);
    // Stops the test on a wrong size, since front and back may not be called on an empty vector.
    // Of the counts 25 down to 1 the twenty largest end at 6, which belongs to r5.
    ASSERT_EQ(top.size(), kTopRuleCount);
    EXPECT_EQ(top.front(), (RuleTally{"spam_list=r24 partial match", 25}));
    EXPECT_EQ(top.back(), (RuleTally{"spam_list=r5 partial match", 6}));
}

TEST(SpamStatistics, GatheredFromTheDayHistoryAndTheLog)
{
    // Declared before the store and the log because both take paths inside it; it is therefore
    // also destroyed after them.
    test::TempFolder folder;
    SettingsStore store(folder.file("settings.reg"));
    store.write(kDayHistoryKey, "12/15/2026", std::string("4"));
    store.write(kDayHistoryKey, "11/16/2026", std::string("9"));  // the first of the 30 days
    store.write(kDayHistoryKey, "11/15/2026", std::string("99")); // one day too early
    store.write(kDayHistoryKey, "12/10/2026", std::string("x"));  // not a count
    const SpamLog log(folder.path(), systemClock());
    // Fixed and passed in, so the result does not depend on the day the test runs.
    const auto today = year{2026} / 12 / 15;

    auto statistics = gatherSpamStatistics(store, log, today); // no log yet
    EXPECT_EQ(statistics.lastDay, today);
    // The window includes both ends: 15 days from 11/16 to 11/30 and 15 from 12/01 to 12/15.
    // Finding 9 at the front shows that the 99 of the day before was left out.
    EXPECT_EQ(statistics.dailySpam.front(), 9U);
    EXPECT_EQ(statistics.dailySpam.back(), 4U);
    EXPECT_EQ(statistics.dailySpam[25], 0U); // 12/10
    // A log that does not exist yet gives an empty tally, not an error.
    EXPECT_TRUE(statistics.topRules.empty());

    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the next gathering reads it.
    std::ofstream(log.filePath()) << "Spam[12/15/2026]: a->b ||| Rule: spam_list=b partial match\r\n";
    statistics = gatherSpamStatistics(store, log, today);
    EXPECT_EQ(statistics.topRules, (std::vector<RuleTally>{{"spam_list=b partial match", 1}}));

    // A folder where the log should be cannot be read as a log.
    std::filesystem::remove(log.filePath());
    // The file has to be removed first, as a directory cannot be created under a name that a file
    // holds.
    std::filesystem::create_directory(log.filePath());
    EXPECT_THROW(gatherSpamStatistics(store, log, today), IoError);
}

} // namespace
} // namespace quellix::checking
