// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

namespace quellix::checking {

// When the loop tries a failing mail account again, and when the user hears of it. The waits
// double from one minute (1, 2, 4, 8 … minutes) up to the loop's interval or 30 minutes,
// whichever is longer. A failure is told once, when the account begins failing, and once
// more when a pass over it works again; the failures between are not told, so an account
// that stays out of reach never speaks at every try.
class AccountRetry {
public:
    struct Failure {
        bool tellNow = false;            // the account began failing with this pass
        std::chrono::minutes retryIn{0}; // how long the loop waits before trying it again
    };

    // A pass over the account failed; `loopInterval` is the loop's interval.
    [[nodiscard]] Failure passFailed(std::chrono::minutes loopInterval);
    // A pass over the account worked; true when it had been failing, so that is told now.
    [[nodiscard]] bool passWorked();

    bool failing() const { return failuresInARow_ > 0; }

private:
    int failuresInARow_ = 0;
};

} // namespace quellix::checking
