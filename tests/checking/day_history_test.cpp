// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/day_history.h"

#include "checking/day_counters.h"
#include "platform/io_error.h"
#include "support/temp_folder.h"
#include "test_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace quellix::checking {
namespace {

using namespace std::chrono;

// Tests the longer history of daily totals that countDeletedSpam keeps under a key of its own,
// next to the counters for today and yesterday. A test seeds one or both keys, counts through
// DayCounters and reads the history back by name or through DayHistory::lastDays. Both sides share
// one store, so a single count has to update the two keys together.
class DayHistoryTest : public ::testing::Test {
protected:
    std::vector<std::string> historyNames() const { return SettingsStore(store.filePath()).valueNames(kDayHistoryKey); }

    test::TempFolder folder;
    SettingsStore store{folder.file("settings.reg")};
    test::ManualClock clock{test::localTime(2026, 12, 15, 10, 0)};
    DayCounters counters{store, clock.clock()};
};

TEST_F(DayHistoryTest, EachCountKeepsTheDaysTotalBesideTheUntouchedCounters)
{
    store.write(kCountersKey, "12/15/2026", std::string("5")); // counted before the history existed
    store.write(kCountersKey, "12/14/2026", std::string("2"));

    // Adds 2 to the 5 already counted, and the history receives the resulting total of 7, not the
    // 2 of this call.
    counters.countDeletedSpam(2);

    const SettingsStore reread(store.filePath());
    auto counterNames = reread.valueNames(kCountersKey);
    std::sort(counterNames.begin(), counterNames.end());
    EXPECT_EQ(counterNames, (std::vector<std::string>{"12/14/2026", "12/15/2026"}));
    EXPECT_EQ(reread.readText(kCountersKey, "12/15/2026"), "7");
    EXPECT_EQ(reread.readText(kDayHistoryKey, "12/15/2026"), "7");

    clock.set(test::localTime(2026, 12, 16, 9, 0));
    counters.countDeletedSpam();
    // The list holds thirty days, oldest first, so index 29 is the asked day, 12/16, and index 28
    // is 12/15.
    EXPECT_EQ(DayHistory(store).lastDays(year{2026} / 12 / 16)[28], 7U);
    EXPECT_EQ(DayHistory(store).lastDays(year{2026} / 12 / 16)[29], 1U);
    EXPECT_EQ(counters.yesterday(), 7U);
}

TEST_F(DayHistoryTest, KeepsThirtyDaysAndLeavesOtherNamesAlone)
{
    const std::vector<std::pair<const char*, bool>> names = {
        {"11/16/2026", true},                        // the oldest of the 30 days ending 12/15
        {"11/15/2026", false},                       // one day older
        {"01/02/2020", false}, {"12/20/2026", true}, // a day ahead, after the clock was turned back
        {"notes", true},       {"13/01/2026", true}, // not a day
    };
    for (const auto& [name, kept] : names)
        store.write(kDayHistoryKey, name, std::string("3"));

    // Counting is what prunes the history. Today has no entry yet, so this call also adds one with
    // the value 1.
    counters.countDeletedSpam();

    const auto left = historyNames();
    for (const auto& [name, kept] : names)
        EXPECT_EQ(std::find(left.begin(), left.end(), name) != left.end(), kept) << name;
    EXPECT_EQ(SettingsStore(store.filePath()).readText(kDayHistoryKey, "12/15/2026"), "1");
}

TEST_F(DayHistoryTest, LastDaysAreOldestFirstEndingToday)
{
    store.write(kDayHistoryKey, "12/01/2026", std::string("8"));
    store.write(kDayHistoryKey, "11/30/2026", std::string("+2")); // not a count
    const auto counts = DayHistory(store).lastDays(year{2026} / 12 / 1);
    EXPECT_EQ(counts.back(), 8U);
    // Index 28 is the day before the asked one, 11/30, across the month's end. Its "+2" is read as
    // zero.
    EXPECT_EQ(counts[28], 0U);
}

TEST_F(DayHistoryTest, AFailedWriteChangesNeitherCounterNorHistory)
{
    store.write(kCountersKey, "12/15/2026", std::string("5"));
    const std::string blocker = folder.file("settings.reg");
    // The write above created this file, so it has to go before a folder can take its name.
    std::filesystem::remove(blocker);
    std::filesystem::create_directory(blocker); // the file's place is taken by a folder

    EXPECT_THROW(counters.countDeletedSpam(), IoError);
    EXPECT_EQ(counters.today(), 5U);
    // Asks the live store, because the path can no longer be read as a file: the failed count must
    // not linger in memory either.
    EXPECT_EQ(store.read(kDayHistoryKey, "12/15/2026"), std::nullopt);
}

} // namespace
} // namespace quellix::checking
