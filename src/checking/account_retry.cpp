// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/account_retry.h"

#include <algorithm>

namespace quellix::checking {
namespace {

// The longest wait is never shorter than this, however short the loop's interval.
constexpr std::chrono::minutes kLongestWaitAtLeast{30};
// 2^doublings minutes passes every cap long before this; stopping here keeps the shift small.
constexpr int kMostDoublings = 20;

} // namespace

AccountRetry::Failure AccountRetry::passFailed(std::chrono::minutes loopInterval)
{
    const int doublings = std::min(failuresInARow_, kMostDoublings);
    ++failuresInARow_;
    const std::chrono::minutes longest = std::max(loopInterval, kLongestWaitAtLeast);
    const std::chrono::minutes wait{std::chrono::minutes::rep{1} << doublings};
    return {failuresInARow_ == 1, std::min(wait, longest)};
}

bool AccountRetry::passWorked()
{
    const bool wasFailing = failing();
    failuresInARow_ = 0;
    return wasFailing;
}

} // namespace quellix::checking
