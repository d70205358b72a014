// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/day_stamp.h"

#include <cstdio>
#include <ctime>

namespace quellix::checking {

using namespace std::chrono;

// Converts clock times to local calendar days, and days to and from the fixed-width text that
// serves as a name in the settings and the log; for valid days of years 0 to 9999 parsing gives
// back the day that was formatted.
year_month_day localDay(system_clock::time_point when)
{
    const std::time_t seconds = system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The fields count years from 1900 and months from 0: 124 and 0 give January 2024.
    return year_month_day{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                          day{static_cast<unsigned>(local.tm_mday)}};
}

std::string dayStamp(year_month_day day)
{
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02u/%02u/%04d", static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()), static_cast<int>(day.year()));
    return stamp;
}

std::optional<year_month_day> parseDayStamp(std::string_view stamp)
{
    // The length is tested first, so every index used below is inside the stamp.
    if (stamp.size() != 10 || stamp[2] != '/' || stamp[5] != '/')
        return std::nullopt;
    int number[3] = {};
    const std::size_t starts[3] = {0, 3, 6};
    const std::size_t lengths[3] = {2, 2, 4};
    for (std::size_t part = 0; part < 3; ++part) {
        for (std::size_t at = starts[part]; at < starts[part] + lengths[part]; ++at) {
            // Only digits pass, so a sign or a blank as padding is refused.
            if (stamp[at] < '0' || stamp[at] > '9')
                return std::nullopt;
            number[part] = number[part] * 10 + (stamp[at] - '0');
        }
    }
    const year_month_day day{year{number[2]}, month{static_cast<unsigned>(number[0])},
                             std::chrono::day{static_cast<unsigned>(number[1])}};
    // Digits alone can still name no day, as 02/30/2024 does.
    if (!day.ok())
        return std::nullopt;
    return day;
}

year_month_day daysBefore(year_month_day day, int days)
{
    // Counting in days crosses month ends: one day before 03/01/2024 is 02/29/2024.
    return year_month_day{sys_days{day} - std::chrono::days{days}};
}

} // namespace quellix::checking
