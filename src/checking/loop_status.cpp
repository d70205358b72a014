// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/loop_status.h"

#include <utility>

namespace quellix::checking {

LoopStatus::LoopStatus(Clock clock) : clock_(std::move(clock)) {}

void LoopStatus::loopStarted()
{
    loopOn_ = true;
    failedChecksInARow_ = 0;
    trouble_ = Trouble::None;
}

void LoopStatus::loopStopped()
{
    // A loop switched off is stuck no more; the next start begins afresh.
    loopOn_ = false;
    failedChecksInARow_ = 0;
    trouble_ = Trouble::None;
}

bool LoopStatus::troubleFound(Trouble found)
{
    // Troubles of a loop that is off are the user's own doing, and one told already is not
    // told again while it lasts.
    if (!loopOn_ || trouble_ != Trouble::None)
        return false;
    trouble_ = found;
    return true;
}

bool LoopStatus::pressMissed()
{
    return troubleFound(Trouble::NoCheckMailButton);
}

void LoopStatus::pressed()
{
    if (trouble_ == Trouble::NoCheckMailButton || trouble_ == Trouble::SignedOut)
        trouble_ = Trouble::None;
}

bool LoopStatus::signedOut()
{
    return troubleFound(Trouble::SignedOut);
}

bool LoopStatus::checkDone(std::size_t spamDeleted, bool failed)
{
    lastCheck_ = LastCheck{clock_(), failed, spamDeleted};
    if (!failed) {
        failedChecksInARow_ = 0;
        trouble_ = Trouble::None;
        return false;
    }
    if (!loopOn_)
        return false;
    ++failedChecksInARow_;
    return failedChecksInARow_ >= 2 && troubleFound(Trouble::ChecksFailing);
}

} // namespace quellix::checking
