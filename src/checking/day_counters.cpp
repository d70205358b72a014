// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/day_counters.h"

#include "checking/day_count_value.h"
#include "checking/day_history.h"
#include "checking/day_stamp.h"

#include <utility>
#include <vector>

namespace quellix::checking {

// Keeps the deleted-spam count of each local calendar day in the settings store, with no cached
// copy here. Public methods read the clock once per call and derive other days from that reading,
// so one call cannot mix two dates around midnight. The store is held by reference and must
// outlive this object.
DayCounters::DayCounters(SettingsStore& store, Clock clock) : store_(store), clock_(std::move(clock)) {}

std::uint64_t DayCounters::countOn(std::chrono::year_month_day day) const
{
    return parseDayCount(store_.readText(kCountersKey, dayStamp(day)));
}

std::uint64_t DayCounters::today() const
{
    return countOn(localDay(clock_()));
}

std::uint64_t DayCounters::yesterday() const
{
    return countOn(daysBefore(localDay(clock_()), 1));
}

void DayCounters::countDeletedSpam(std::uint64_t count)
{
    const auto day = localDay(clock_());
    // With "7" stored and `count` 2, the new text is "9".
    const std::string total = std::to_string(countOn(day) + count);
    std::vector<SettingsKeyChange> changes(1);
    changes[0].key = std::string(kCountersKey);
    changes[0].values.emplace_back(dayStamp(day), total);
    // Yesterday's value has to stay, since yesterday() still reads it: on 03/10/2024 the name
    // removed is 03/08/2024.
    changes[0].removed.push_back(dayStamp(daysBefore(day, 2)));
    // The day's history entry takes the counter's new total in the same rewrite, so the two
    // never disagree about today.
    changes.push_back(DayHistory(store_).recordChange(day, total));
    store_.write(std::move(changes));
}

StatusTexts DayCounters::statusTexts() const
{
    const auto day = localDay(clock_());
    return {"Yesterday: " + std::to_string(countOn(daysBefore(day, 1))),
            "Current day: " + std::to_string(countOn(day))};
}

} // namespace quellix::checking
