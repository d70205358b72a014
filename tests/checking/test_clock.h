// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/clock.h"

#include <chrono>
#include <ctime>
#include <memory>

namespace quellix::test {

// A local wall-clock time, as the user's clock shows it.
inline std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour = 12, int minute = 0)
{
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

// A clock the test sets by hand; copies of clock() follow every later set().
class ManualClock {
public:
    explicit ManualClock(std::chrono::system_clock::time_point now)
        : now_(std::make_shared<std::chrono::system_clock::time_point>(now))
    {
    }
    void set(std::chrono::system_clock::time_point now) { *now_ = now; }
    checking::Clock clock() const
    {
        return [now = now_] { return *now; };
    }

private:
    std::shared_ptr<std::chrono::system_clock::time_point> now_;
};

} // namespace quellix::test
