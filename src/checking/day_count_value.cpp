// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/day_count_value.h"

#include <charconv>

namespace quellix::checking {

// Turns a stored count into a number, giving 0 unless the whole text is digits.
std::uint64_t parseDayCount(const std::optional<std::string>& data)
{
    if (!data || data->empty())
        return 0;
    std::uint64_t value = 0;
    const char* begin = data->data();
    const char* end = begin + data->size();
    if (*begin < '0' || *begin > '9')
        return 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // "12x" parses as 12 but stops early, and a number past 64 bits sets the error; both give 0.
    return (error == std::errc{} && stop == end) ? value : 0;
}

} // namespace quellix::checking
