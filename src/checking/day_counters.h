// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/clock.h"
#include "platform/settings_store.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quellix::checking {

// The key that holds one counter per day, each named by its day stamp.
inline constexpr std::string_view kCountersKey = "Software\\Quellix";

struct StatusTexts {
    std::string yesterday;  // "Yesterday: N", status panel 0
    std::string currentDay; // "Current day: N", status panel 1
};

// The count of deleted spam per calendar day, read and written afresh on every call.
class DayCounters {
public:
    DayCounters(SettingsStore& store, Clock clock);

    // A missing value, or one that is not a decimal number, counts as 0.
    std::uint64_t today() const;
    std::uint64_t yesterday() const;

    // Adds `count` to today's counter and drops the counter of the day before yesterday, and
    // keeps today's new total in the day history, in one rewrite of the settings. Throws IoError when the settings
    // cannot be written; the counters are then as they were.
    void countDeletedSpam(std::uint64_t count = 1);

    StatusTexts statusTexts() const;

private:
    std::uint64_t countOn(std::chrono::year_month_day day) const;

    SettingsStore& store_;
    Clock clock_;
};

} // namespace quellix::checking
