// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/check_loop.h"

#include <gtest/gtest.h>

#include <string>

namespace quellix::checking {
namespace {

// The hours, minutes and seconds are the successive remainders of the total: 3661 is 1 * 3600 + 1
// * 60 + 1. Hours do not roll over into days, so 600000 seconds give 166 hours, and the 2400
// seconds left over give 40 minutes.
TEST(CountdownText, SplitsTheSecondsAndKeepsTheWordsPlural)
{
    const struct {
        std::int32_t seconds;
        const char* text;
    } cases[] = {
        {900, "Time left till next check: 0 hours 15 minutes 0 seconds."},
        {5400, "Time left till next check: 1 hours 30 minutes 0 seconds."},
        {3661, "Time left till next check: 1 hours 1 minutes 1 seconds."},
        {59, "Time left till next check: 0 hours 0 minutes 59 seconds."},
        {1, "Time left till next check: 0 hours 0 minutes 1 seconds."},
        {600000, "Time left till next check: 166 hours 40 minutes 0 seconds."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countdownText(c.seconds), c.text) << c.seconds;
}

// tick() builds its text from the time before it subtracts the second. One minute therefore takes
// sixty ticks, whose texts run from 60 seconds down to 1; the text for zero does not appear.
TEST(Countdown, ShowsTheTimeBeforeEachTickAndFinishesOnTheTickThatReachesZero)
{
    Countdown countdown;
    countdown.restart(1);
    EXPECT_EQ(countdown.secondsLeft(), 60);
    std::vector<Countdown::Step> steps;
    for (int i = 0; i < 60; ++i)
        steps.push_back(countdown.tick());
    EXPECT_EQ(steps.front().text, "Time left till next check: 0 hours 1 minutes 0 seconds.");
    EXPECT_EQ(steps[1].text, "Time left till next check: 0 hours 0 minutes 59 seconds.");
    EXPECT_EQ(steps.back().text, "Time left till next check: 0 hours 0 minutes 1 seconds.");
    // The flag must be set on one tick of the sixty, the last.
    for (int i = 0; i < 59; ++i)
        EXPECT_FALSE(steps[static_cast<std::size_t>(i)].finished) << i;
    EXPECT_TRUE(steps.back().finished);
    EXPECT_EQ(countdown.secondsLeft(), 0);
}

// Two ticks leave 5398 seconds. The second restart discards that remainder, so the next text shows
// the full 5400 again and 5399 stay.
TEST(Countdown, APressStartsTheCountAgain)
{
    Countdown countdown;
    countdown.restart(90);
    EXPECT_EQ(countdown.tick().text, "Time left till next check: 1 hours 30 minutes 0 seconds.");
    countdown.tick();
    countdown.restart(90);
    const Countdown::Step step = countdown.tick();
    EXPECT_EQ(step.text, "Time left till next check: 1 hours 30 minutes 0 seconds.");
    EXPECT_FALSE(step.finished);
    EXPECT_EQ(countdown.secondsLeft(), 5399);
}

} // namespace
} // namespace quellix::checking
