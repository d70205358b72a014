// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quellix::checking {

// The calendar day of `when` on the local clock.
std::chrono::year_month_day localDay(std::chrono::system_clock::time_point when);

// "mm/dd/yyyy", always with "/" whatever the user's regional settings say.
std::string dayStamp(std::chrono::year_month_day day);

// The day a stamp "mm/dd/yyyy" names; nullopt for any other text or a day the calendar lacks.
std::optional<std::chrono::year_month_day> parseDayStamp(std::string_view stamp);

// The day `days` before `day`, by the calendar.
std::chrono::year_month_day daysBefore(std::chrono::year_month_day day, int days);

} // namespace quellix::checking
