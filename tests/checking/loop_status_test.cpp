// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/loop_status.h"

#include "checking/test_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quellix::checking {
namespace {

using ::testing::ElementsAreArray;
using Trouble = LoopStatus::Trouble;

// Tests when a running check loop reports a trouble and what it remembers of its last check. The
// first test turns short scripts of events into calls on a LoopStatus and compares, event by
// event, whether a trouble was told, then looks at the trouble that remains. The second calls the
// status directly and moves the clock between checks. The object carries state from call to call,
// so the order of events is what is being tested.
enum class Event { Start, Stop, Missed, SignedOut, Pressed, Clean, Failed };

// Plays `events` and gives, for each, whether a trouble was told with it.
std::vector<bool> play(LoopStatus& status, const std::vector<Event>& events)
{
    std::vector<bool> told;
    for (const Event event : events) {
        switch (event) {
        case Event::Start:
            // Starting, stopping and pressing have no answer to record, so a false is added for
            // them. That keeps the result as long as the script, with each answer at the position
            // of its event.
            status.loopStarted();
            told.push_back(false);
            break;
        case Event::Stop:
            status.loopStopped();
            told.push_back(false);
            break;
        case Event::Missed:
            told.push_back(status.pressMissed());
            break;
        case Event::SignedOut:
            told.push_back(status.signedOut());
            break;
        case Event::Pressed:
            status.pressed();
            told.push_back(false);
            break;
        case Event::Clean:
            // A check that deleted one message and did not fail. Its answer is recorded rather
            // than assumed to be false, so a trouble told on a clean check would show up.
            told.push_back(status.checkDone(1, false));
            break;
        case Event::Failed:
            told.push_back(status.checkDone(0, true));
            break;
        }
    }
    return told;
}

TEST(LoopStatusTest, ATroubleIsToldOnceUntilTheLoopWorksAgain)
{
    using enum Event;
    // The 0s and 1s line up with the events. For Start, Failed, Failed, Clean, Failed, Failed the
    // answers are 0, 0, 1, 0, 0, 1: the second failure in a row is told, the clean check starts
    // the row afresh, and the second failure after it is told again.
    const struct {
        const char* what;
        std::vector<Event> events;
        std::vector<bool> told;
        Trouble troubleAfter;
    } cases[] = {
        {"a loop that works tells nothing", {Start, Pressed, Clean, Pressed, Clean}, {0, 0, 0, 0, 0}, Trouble::None},
        {"no button: told at the first miss only",
         {Start, Missed, Missed, Missed},
         {0, 1, 0, 0},
         Trouble::NoCheckMailButton},
        {"a press ends it, and a later miss is told again",
         {Start, Missed, Missed, Pressed, Missed},
         {0, 1, 0, 0, 1},
         Trouble::NoCheckMailButton},
        {"a press that works is over the trouble", {Start, Missed, Pressed}, {0, 1, 0}, Trouble::None},
        {"one failed check is not a trouble", {Start, Pressed, Failed}, {0, 0, 0}, Trouble::None},
        {"the second failed check in a row is told, later ones not",
         {Start, Failed, Failed, Failed, Failed},
         {0, 0, 1, 0, 0},
         Trouble::ChecksFailing},
        {"a clean check between two failed ones breaks the row",
         {Start, Failed, Clean, Failed, Clean, Failed},
         {0, 0, 0, 0, 0, 0},
         Trouble::None},
        {"a press does not end failing checks",
         {Start, Failed, Failed, Pressed, Failed},
         {0, 0, 1, 0, 0},
         Trouble::ChecksFailing},
        {"a clean check ends failing checks, and two more are told again",
         {Start, Failed, Failed, Clean, Failed, Failed},
         {0, 0, 1, 0, 0, 1},
         Trouble::ChecksFailing},
        {"a clean check ends a missing button",
         {Start, Missed, Clean, Missed},
         {0, 1, 0, 1},
         Trouble::NoCheckMailButton},
        {"one trouble at a time: failing checks while no button was told",
         {Start, Missed, Failed, Failed},
         {0, 1, 0, 0},
         Trouble::NoCheckMailButton},
        {"a loop that is off tells nothing", {Missed, Failed, Failed, Failed}, {0, 0, 0, 0}, Trouble::None},
        {"stopping ends the trouble and the row",
         {Start, Failed, Failed, Stop, Start, Failed},
         {0, 0, 1, 0, 0, 0},
         Trouble::None},
        {"after a stop and a start a missing button is told again",
         {Start, Missed, Stop, Start, Missed},
         {0, 1, 0, 0, 1},
         Trouble::NoCheckMailButton},
        {"failed checks of a loop that is off do not count toward the row",
         {Failed, Start, Failed},
         {0, 0, 0},
         Trouble::None},
        {"signed out: told at the first sight only",
         {Start, SignedOut, SignedOut, Missed},
         {0, 1, 0, 0},
         Trouble::SignedOut},
        {"a press after signing in ends it, and signing out again is told",
         {Start, SignedOut, Pressed, SignedOut},
         {0, 1, 0, 1},
         Trouble::SignedOut},
        {"a clean check ends it", {Start, SignedOut, Clean}, {0, 1, 0}, Trouble::None},
        {"a loop that is off tells no signing out", {SignedOut, Start}, {0, 0}, Trouble::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ManualClock clock(test::localTime(2026, 12, 15, 14, 5));
        // A new status for each case, because a failure or a trouble carried over would shift the
        // answers of the next script.
        LoopStatus status(clock.clock());
        // Compares length and order as well as values. The script is played here, so the trouble
        // below is the one left after its last event.
        EXPECT_THAT(play(status, c.events), ElementsAreArray(c.told));
        EXPECT_EQ(status.trouble(), c.troubleAfter);
    }
}

TEST(LoopStatusTest, TheLastCheckIsTheLatestWithItsTimeAndResult)
{
    test::ManualClock clock(test::localTime(2026, 12, 15, 14, 5));
    LoopStatus status(clock.clock());
    EXPECT_FALSE(status.loopOn());
    EXPECT_FALSE(status.lastCheck().has_value());

    // "Run" with the loop off is a check all the same.
    (void)status.checkDone(2, false);
    // Stops the test if there is no check, since the lines below dereference the optional.
    ASSERT_TRUE(status.lastCheck().has_value());
    EXPECT_EQ(status.lastCheck()->at, test::localTime(2026, 12, 15, 14, 5));
    EXPECT_EQ(status.lastCheck()->spamDeleted, 2U);
    EXPECT_FALSE(status.lastCheck()->failed);

    status.loopStarted();
    EXPECT_TRUE(status.loopOn());
    // Moves the clock between the two checks, so the times tell which one is remembered.
    clock.set(test::localTime(2026, 12, 15, 14, 20));
    (void)status.checkDone(0, true);
    // The failed check replaces the earlier one entirely: its time is 14:20, and the 2 deleted
    // before do not carry over.
    EXPECT_EQ(status.lastCheck()->at, test::localTime(2026, 12, 15, 14, 20));
    EXPECT_EQ(status.lastCheck()->spamDeleted, 0U);
    EXPECT_TRUE(status.lastCheck()->failed);

    // Pressing and missing the button are no checks.
    clock.set(test::localTime(2026, 12, 15, 14, 35));
    // The clock already shows 14:35, so if either call were recorded as a check, the time below
    // would no longer be 14:20.
    status.pressed();
    (void)status.pressMissed();
    EXPECT_EQ(status.lastCheck()->at, test::localTime(2026, 12, 15, 14, 20));

    status.loopStopped();
    EXPECT_FALSE(status.loopOn());
    EXPECT_TRUE(status.lastCheck().has_value()); // the last check stays known
}

} // namespace
} // namespace quellix::checking
