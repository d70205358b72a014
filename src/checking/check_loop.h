// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// The automatic loop's timing: the press of the page's check-mail button every N minutes and
// the countdown to the next press in the status bar's third panel.
namespace quellix::checking {

inline constexpr int kMillisecondsPerMinute = 60000;
// The first press comes this soon after the loop starts, and is retried this often while it
// cannot be made.
inline constexpr int kFirstPressMilliseconds = 100;

// "Time left till next check: H hours M minutes S seconds." for `seconds` left; the words
// stay plural for every value.
std::string countdownText(std::int32_t seconds);

// The seconds to the next press of "Check Mail": set at each press, counted down once a second.
class Countdown {
public:
    struct Step {
        std::string text;      // what the panel shows: the time left before this tick
        bool finished = false; // the count reached zero: the panel empties, the ticks stop
    };

    // A press: N minutes to the next one.
    void restart(int minutes) { secondsLeft_ = minutes * 60; }

    // One tick of the countdown timer.
    Step tick();

    std::int32_t secondsLeft() const { return secondsLeft_; }

private:
    std::int32_t secondsLeft_ = 0;
};

} // namespace quellix::checking
