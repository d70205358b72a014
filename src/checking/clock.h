// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>

namespace quellix::checking {

// Where the day counters and the log take "now" from; tests pass their own to cross midnight.
using Clock = std::function<std::chrono::system_clock::time_point()>;

Clock systemClock();

} // namespace quellix::checking
