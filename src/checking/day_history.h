// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/settings_store.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace quellix::checking {

// The spam deleted per day over the last month, kept under a key of its own so that the day
// counters beside it stay as they are (today's and yesterday's only). Each value is named by
// its day stamp and holds that day's total in decimal.
inline constexpr std::string_view kDayHistoryKey = "Software\\Quellix\\History";
inline constexpr int kDayHistoryDays = 30;

using DayHistoryCounts = std::array<std::uint64_t, kDayHistoryDays>;

class DayHistory {
public:
    explicit DayHistory(const SettingsStore& store);

    // The totals of the kDayHistoryDays days ending with `today`, the oldest first; a day
    // without a value, or with one that is not a count, shows 0.
    DayHistoryCounts lastDays(std::chrono::year_month_day today) const;

    // The change that sets today's total to `total` and drops the days older than the kept
    // ones; values whose names are not day stamps are left alone. The caller writes it
    // together with the day counter.
    SettingsKeyChange recordChange(std::chrono::year_month_day today, const std::string& total) const;

private:
    const SettingsStore& store_;
};

} // namespace quellix::checking
