// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/account_retry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quellix::checking {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;

// One pass over the account: failed under a loop of `interval` minutes, or worked.
struct Pass {
    bool failed;
    // Read only for a failed pass, so a pass that worked can leave it at zero.
    std::chrono::minutes interval{0};
};
constexpr Pass fails(std::chrono::minutes interval = 10min)
{
    return {true, interval};
}
constexpr Pass works{false};

// What the passes told (true where something was told) and, for each failed one, the wait.
struct Heard {
    // Gets one entry per pass, while `waits` gets one per failed pass only: three failures, a
    // success and two failures give six entries here and five there.
    std::vector<bool> told;
    std::vector<std::chrono::minutes::rep> waits;
};

// Each call starts with a fresh AccountRetry and feeds it the passes in order, so no case inherits
// a wait or a failing state from the one before.
Heard play(const std::vector<Pass>& passes)
{
    AccountRetry retry;
    Heard heard;
    for (const Pass& pass : passes) {
        if (pass.failed) {
            const AccountRetry::Failure failure = retry.passFailed(pass.interval);
            heard.told.push_back(failure.tellNow);
            heard.waits.push_back(failure.retryIn.count());
        } else {
            heard.told.push_back(retry.passWorked());
        }
    }
    return heard;
}

TEST(AccountRetryTest, WaitsDoubleUpToTheLongerOfTheIntervalAndHalfAnHour)
{
    // The cap is the larger of 30 minutes and the failing pass's own interval. At 5 minutes, 16
    // doubles to 32 and is cut to 30; at 45 minutes, 32 doubles to 64 and is cut to 45. In the
    // last row the interval drops to 5 after a wait of 32, so the next wait falls to 30.
    const struct {
        const char* what;
        std::vector<Pass> passes;
        std::vector<std::chrono::minutes::rep> waits;
    } cases[] = {
        {"doubling from one minute", {fails(), fails(), fails(), fails()}, {1, 2, 4, 8}},
        {"a short interval caps at 30 minutes",
         {fails(5min), fails(5min), fails(5min), fails(5min), fails(5min), fails(5min), fails(5min)},
         {1, 2, 4, 8, 16, 30, 30}},
        {"a long interval caps at the interval",
         {fails(45min), fails(45min), fails(45min), fails(45min), fails(45min), fails(45min), fails(45min)},
         {1, 2, 4, 8, 16, 32, 45}},
        {"a pass that works starts the waits afresh",
         {fails(), fails(), fails(), works, fails(), fails()},
         {1, 2, 4, 1, 2}},
        {"the interval of the failing pass caps its wait",
         {fails(45min), fails(45min), fails(45min), fails(45min), fails(45min), fails(45min), fails(5min)},
         {1, 2, 4, 8, 16, 32, 30}},
    };
    for (const auto& c : cases)
        EXPECT_THAT(play(c.passes).waits, ElementsAreArray(c.waits)) << c.what;
}

TEST(AccountRetryTest, AFailureIsToldWhenItBeginsAndTheRecoveryOnce)
{
    // A true means a failure began or a recovery happened, depending on the pass. In the last row
    // the first three are failure, recovery and new failure; the fourth pass only continues that
    // failure.
    const struct {
        const char* what;
        std::vector<Pass> passes;
        std::vector<bool> told;
    } cases[] = {
        {"an account that works tells nothing", {works, works, works}, {false, false, false}},
        {"the first failure only", {fails(), fails(), fails()}, {true, false, false}},
        {"the recovery once, then nothing", {fails(), fails(), works, works}, {true, false, true, false}},
        {"failing again after a recovery is told again", {fails(), works, fails(), fails()}, {true, true, true, false}},
    };
    for (const auto& c : cases)
        EXPECT_THAT(play(c.passes).told, ElementsAreArray(c.told)) << c.what;
}

TEST(AccountRetryTest, ThousandsOfFailuresKeepTheCap)
{
    AccountRetry retry;
    std::chrono::minutes last{0};
    // Unchecked doubling from one minute would leave the range of a 64-bit count after 63 steps,
    // far short of 5000.
    for (int i = 0; i < 5000; ++i)
        last = retry.passFailed(10min).retryIn;
    EXPECT_EQ(last, 30min);
    EXPECT_TRUE(retry.failing());
    EXPECT_TRUE(retry.passWorked());
    EXPECT_FALSE(retry.failing());
}

} // namespace
} // namespace quellix::checking
