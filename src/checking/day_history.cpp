// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/day_history.h"

#include "checking/day_count_value.h"
#include "checking/day_stamp.h"

namespace quellix::checking {

using namespace std::chrono;

// Reads the daily totals and prepares their update, but leaves the writing to the caller. The
// caller also supplies today's date, so history and counter agree on the day.
DayHistory::DayHistory(const SettingsStore& store) : store_(store) {}

DayHistoryCounts DayHistory::lastDays(year_month_day today) const
{
    DayHistoryCounts counts{};
    for (int slot = 0; slot < kDayHistoryDays; ++slot) {
        // Slot 0 is 29 days back and slot 29 is today.
        const auto day = daysBefore(today, kDayHistoryDays - 1 - slot);
        counts[static_cast<std::size_t>(slot)] = parseDayCount(store_.readText(kDayHistoryKey, dayStamp(day)));
    }
    return counts;
}

SettingsKeyChange DayHistory::recordChange(year_month_day today, const std::string& total) const
{
    SettingsKeyChange change;
    change.key = std::string(kDayHistoryKey);
    change.values.emplace_back(dayStamp(today), total);
    // Today is one of the 30 kept days, hence the minus 1: on 03/30/2024, 03/01/2024 stays and
    // 02/29/2024 goes.
    const sys_days oldestKept = sys_days{daysBefore(today, kDayHistoryDays - 1)};
    for (std::string& name : store_.valueNames(kDayHistoryKey)) {
        const auto day = parseDayStamp(name);
        if (day && sys_days{*day} < oldestKept)
            change.removed.push_back(std::move(name));
    }
    return change;
}

} // namespace quellix::checking
