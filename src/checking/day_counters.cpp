#include "checking/day_counters.h"

#include "checking/day_stamp.h"

#include <charconv>
#include <span>
#include <vector>
#include <utility>

namespace quellix::checking {
namespace {

// Only plain decimal digits are a count; anything else (a sign, blanks, another value type)
// counts as 0, so the next count starts again at 1.
std::uint64_t parseCount(const std::optional<std::string>& data)
{
    if (!data || data->empty())
        return 0;
    std::uint64_t value = 0;
    const char* begin = data->data();
    const char* end = begin + data->size();
    if (*begin < '0' || *begin > '9')
        return 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    return (error == std::errc{} && stop == end) ? value : 0;
}

} // namespace

DayCounters::DayCounters(SettingsStore& store, Clock clock) : store_(store), clock_(std::move(clock))
{
}

std::uint64_t DayCounters::countOn(std::chrono::year_month_day day) const
{
    return parseCount(store_.readText(kCountersKey, dayStamp(day)));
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
    std::vector<std::pair<std::string, SettingsValue>> today;
    today.emplace_back(dayStamp(day), std::to_string(countOn(day) + count));
    const std::string dayBeforeYesterday = dayStamp(daysBefore(day, 2));
    store_.write(kCountersKey, std::move(today), std::span<const std::string>(&dayBeforeYesterday, 1));
}

StatusTexts DayCounters::statusTexts() const
{
    const auto day = localDay(clock_());
    return {"Yesterday: " + std::to_string(countOn(daysBefore(day, 1))),
            "Current day: " + std::to_string(countOn(day))};
}

} // namespace quellix::checking
