// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quellix::checking {

// The data of a day's count as the settings keep it: plain decimal digits. Anything else (a
// sign, blanks, another value type, a missing value) counts as 0, so the next count starts
// again at 1.
std::uint64_t parseDayCount(const std::optional<std::string>& data);

} // namespace quellix::checking
