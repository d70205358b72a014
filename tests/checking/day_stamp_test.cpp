// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/day_stamp.h"

#include "test_clock.h"

#include <gtest/gtest.h>

#include <optional>

namespace quellix::checking {
namespace {

using namespace std::chrono;

// Checks the conversions between calendar days, points in time and the month/day/year text that
// serves as a value name for a day. Tables of cases cover formatting, stepping back over month and
// year ends, and parsing, while a few direct checks cover the local day of a time. The last check
// sends a day through dayStamp and back through parseDayStamp, so the two must agree on the form.
TEST(DayStamp, IsMonthDayYearWithSlashes)
{
    struct Case {
        year_month_day day;
        const char* stamp;
    };
    // Month and day are padded to two digits and the year to four, so the year 999 comes out as
    // 0999.
    const Case cases[] = {
        {2026y / December / 15d, "12/15/2026"},
        {2027y / January / 1d, "01/01/2027"},
        {2024y / February / 29d, "02/29/2024"},
        {999y / July / 4d, "07/04/0999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dayStamp(c.day), c.stamp);
}

TEST(DayStamp, DaysBeforeFollowsTheCalendar)
{
    struct Case {
        year_month_day day;
        int back;
        year_month_day expected;
    };
    // February's length decides two cases: one day before March 1 is the 28th in 2026, but in 2024
    // it takes two days, as the 29th lies between.
    const Case cases[] = {
        {2026y / December / 15d, 1, 2026y / December / 14d},
        {2026y / March / 1d, 1, 2026y / February / 28d},
        {2024y / March / 1d, 2, 2024y / February / 28d},
        {2027y / January / 1d, 2, 2026y / December / 30d},
    };
    for (const auto& c : cases)
        EXPECT_EQ(daysBefore(c.day, c.back), c.expected) << dayStamp(c.day);
}

TEST(DayStamp, LocalDayIsTheDayOnTheUsersClock)
{
    EXPECT_EQ(localDay(test::localTime(2026, 12, 15, 0, 0)), 2026y / December / 15d);
    EXPECT_EQ(localDay(test::localTime(2026, 12, 15, 23, 59)), 2026y / December / 15d);
    // One minute after 23:59 is midnight, which already belongs to the next day and here to the
    // next year.
    EXPECT_EQ(localDay(test::localTime(2026, 12, 31, 23, 59) + minutes{1}), 2027y / January / 1d);
}

TEST(DayStamp, ParsesOnlyWholeStampsOfRealDays)
{
    struct Case {
        const char* text;
        std::optional<std::chrono::year_month_day> day;
    };
    // 02/29/2026 has the right form but 2026 is no leap year. The other refused texts have an
    // impossible month, a missing digit, a wrong separator, a trailing space, a letter among the
    // digits, or nothing at all.
    const Case cases[] = {
        {"12/15/2026", year{2026} / 12 / 15}, {"02/29/2024", year{2024} / 2 / 29},
        {"02/29/2026", std::nullopt},         {"13/01/2026", std::nullopt},
        {"00/10/2026", std::nullopt},         {"1/15/2026", std::nullopt},
        {"12-15-2026", std::nullopt},         {"12/15/2026 ", std::nullopt},
        {"12/1a/2026", std::nullopt},         {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDayStamp(c.text), c.day) << '"' << c.text << '"';
    EXPECT_EQ(parseDayStamp(dayStamp(year{2031} / 1 / 9)), year{2031} / 1 / 9);
}

} // namespace
} // namespace quellix::checking
