// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/clock.h"

#include <chrono>
#include <cstddef>
#include <optional>

namespace quellix::checking {

// What the automatic loop is doing, for the places the user looks without opening the window
// (the tray icon, the status bar): whether it is on, when it last checked and with what
// result, and whether it is stuck. A trouble is told once when it begins; it is told again
// only after the loop worked once more, so a stuck loop never speaks at every tick.
class LoopStatus {
public:
    enum class Trouble {
        None,
        NoCheckMailButton, // the page has nothing to press: signed out, or another page
        ChecksFailing,     // two checks in a row met problems
        SignedOut,         // the webmail asks the user to sign in again
    };

    struct LastCheck {
        std::chrono::system_clock::time_point at;
        bool failed = false;
        std::size_t spamDeleted = 0;
    };

    explicit LoopStatus(Clock clock);

    void loopStarted();
    void loopStopped();

    // The events of the loop. Each says whether a trouble began with it, to be told now.
    [[nodiscard]] bool pressMissed(); // the page had no check-mail button to press
    void pressed();                   // the check-mail button was pressed
    [[nodiscard]] bool signedOut();   // the page asks the user to sign in again
    // A check of the inbox ended: `failed` when it met problems or broke off.
    [[nodiscard]] bool checkDone(std::size_t spamDeleted, bool failed);

    bool loopOn() const { return loopOn_; }
    const std::optional<LastCheck>& lastCheck() const { return lastCheck_; }
    // The trouble told and not yet over.
    Trouble trouble() const { return trouble_; }

private:
    // Whether `found` begins a trouble now.
    bool troubleFound(Trouble found);

    Clock clock_;
    bool loopOn_ = false;
    std::optional<LastCheck> lastCheck_;
    int failedChecksInARow_ = 0;
    Trouble trouble_ = Trouble::None;
};

} // namespace quellix::checking
