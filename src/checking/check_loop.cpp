// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/check_loop.h"

namespace quellix::checking {

// Renders each tick's remaining time by integer division, every unit taking what larger ones
// leave: 3725 gives 1 hours 2 minutes 5 seconds.
std::string countdownText(std::int32_t seconds)
{
    const std::int32_t hours = seconds / 3600;
    const std::int32_t minutes = (seconds - 3600 * hours) / 60;
    const std::int32_t rest = seconds - 3600 * hours - 60 * minutes;
    return "Time left till next check: " + std::to_string(hours) + " hours " + std::to_string(minutes) + " minutes " +
           std::to_string(rest) + " seconds.";
}

Countdown::Step Countdown::tick()
{
    // Built before the decrement, so after restart(1) the sixtieth tick shows 1 seconds and
    // finishes.
    Step step{countdownText(secondsLeft_), false};
    --secondsLeft_;
    step.finished = secondsLeft_ <= 0;
    return step;
}

} // namespace quellix::checking
