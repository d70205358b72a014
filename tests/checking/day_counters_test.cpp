// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/day_counters.h"

#include "platform/io_error.h"
#include "support/temp_folder.h"
#include "test_clock.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quellix::checking {
namespace {

// Tests the daily spam counts, which are stored as text under names in the form MM/DD/YYYY,
// against a clock that the tests set by hand. A test seeds the store, calls countDeletedSpam and
// compares what the counters answer with what a second store reads from the same file. The members
// build on one another from top to bottom: the folder gives the path, and the counters take the
// store and the clock.
class DayCountersTest : public ::testing::Test {
protected:
    std::optional<std::string> value(const char* day) const
    {
        // Opens a second store on the same path, so a count held just in the memory of `store`
        // would not satisfy the expectation.
        return SettingsStore(store.filePath()).readText("Software\\Quellix", day);
    }

    test::TempFolder folder;
    SettingsStore store{folder.file("settings.reg")};
    test::ManualClock clock{test::localTime(2026, 12, 15, 10, 0)};
    DayCounters counters{store, clock.clock()};
};

TEST_F(DayCountersTest, FirstSpamOfADayKeepsYesterdayAndDropsTheDayBefore)
{
    store.write("Software\\Quellix", "12/13/2026", std::string("7"));
    store.write("Software\\Quellix", "12/14/2026", std::string("4"));
    store.write("Software\\Quellix", "12/01/2026", std::string("9")); // no later count removes it
    store.write("Software\\Quellix", "WebmailStartPage", std::string("http://127.0.0.1/"));

    counters.countDeletedSpam();

    EXPECT_EQ(value("12/15/2026"), "1");
    EXPECT_EQ(value("12/14/2026"), "4");
    EXPECT_EQ(value("12/13/2026"), std::nullopt);
    EXPECT_EQ(value("12/01/2026"), "9");
    EXPECT_EQ(value("WebmailStartPage"), "http://127.0.0.1/");
    EXPECT_EQ(counters.today(), 1U);
    EXPECT_EQ(counters.yesterday(), 4U);
}

TEST_F(DayCountersTest, AddsAWholeCheckAtOnceAndKeepsItOnDisk)
{
    store.write("Software\\Quellix", "12/13/2026", std::string("7"));
    // Today already has a count, so this also shows that 12/13 is dropped on a later count of the
    // day, not just on the first: 2 + 3 gives 5.
    store.write("Software\\Quellix", "12/15/2026", std::string("2"));

    counters.countDeletedSpam(3);

    const SettingsStore reread(store.filePath());
    EXPECT_EQ(reread.readText("Software\\Quellix", "12/15/2026"), "5");
    EXPECT_EQ(reread.readText("Software\\Quellix", "12/13/2026"), std::nullopt);
}

TEST_F(DayCountersTest, DataThatIsNotADecimalNumberCountsAsZero)
{
    struct Case {
        const char* data;
        const char* afterOneCount;
    };
    const Case cases[] = {
        {"41", "42"}, {"0", "1"},  {"", "1"},
        {"abc", "1"}, {"-3", "1"}, {"+5", "1"},
        {" 5", "1"},  {"5 ", "1"}, {"99999999999999999999999", "1"}, // beyond any count
    };
    for (const auto& c : cases) {
        // Overwrites the same day in each round, so no case builds on the count before it.
        store.write("Software\\Quellix", "12/15/2026", std::string(c.data));
        counters.countDeletedSpam();
        EXPECT_EQ(value("12/15/2026"), c.afterOneCount) << '"' << c.data << '"';
    }
    // Today is still the same day, and the numeric 12 replaces the text of the last round, yet it
    // reads as zero.
    store.write("Software\\Quellix", "12/15/2026", std::uint32_t{12}); // a number, not text
    EXPECT_EQ(counters.today(), 0U);
}

TEST_F(DayCountersTest, StatusTextsFollowTheClockAcrossMidnight)
{
    EXPECT_EQ(counters.statusTexts().yesterday, "Yesterday: 0");
    EXPECT_EQ(counters.statusTexts().currentDay, "Current day: 0");

    counters.countDeletedSpam();
    counters.countDeletedSpam();
    EXPECT_EQ(counters.statusTexts().currentDay, "Current day: 2");

    // The first minute of the new day: the 2 counted on 12/15 become yesterday's with no count in
    // between.
    clock.set(test::localTime(2026, 12, 16, 0, 0));
    EXPECT_EQ(counters.statusTexts().yesterday, "Yesterday: 2");
    EXPECT_EQ(counters.statusTexts().currentDay, "Current day: 0");

    counters.countDeletedSpam();
    clock.set(test::localTime(2026, 12, 17, 8, 0));
    counters.countDeletedSpam(); // drops 12/15
    EXPECT_EQ(value("12/15/2026"), std::nullopt);
    EXPECT_EQ(counters.statusTexts().yesterday, "Yesterday: 1");
    EXPECT_EQ(counters.statusTexts().currentDay, "Current day: 1");
}

TEST_F(DayCountersTest, AFailedWriteIsReportedAndCountsNothing)
{
    // The path below needs "blocker" to be a folder. As it is a plain file, the write fails
    // whatever rights the test runs with.
    std::ofstream(folder.file("blocker")) << "a file where a folder should be";
    SettingsStore unwritable(folder.file("blocker/settings.reg"));
    DayCounters blocked(unwritable, clock.clock());
    EXPECT_THROW(blocked.countDeletedSpam(), IoError);
    EXPECT_EQ(blocked.today(), 0U);
}

} // namespace
} // namespace quellix::checking
