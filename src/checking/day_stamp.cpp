#include "checking/day_stamp.h"

#include <cstdio>
#include <ctime>

namespace quellix::checking {

using namespace std::chrono;

year_month_day localDay(system_clock::time_point when)
{
    const std::time_t seconds = system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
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

year_month_day daysBefore(year_month_day day, int days)
{
    return year_month_day{sys_days{day} - std::chrono::days{days}};
}

} // namespace quellix::checking
