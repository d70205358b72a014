// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/account_trouble.h"

#include <chrono>
#include <cstddef>
#include <optional>

namespace quellix::mail {

// How an account's checks have gone in this run, for the accounts dialog to show.
struct AccountState {
    // When its last pass ended, whether it worked or not; none before the first.
    std::optional<std::chrono::system_clock::time_point> lastCheck;
    // The messages this run's passes judged, and those of them moved to the Trash.
    std::size_t judged = 0;
    std::size_t moved = 0;
    // Since when its passes fail, and why; none while it works.
    std::optional<std::chrono::system_clock::time_point> failingSince;
    AccountTrouble trouble;
    // Its sign-in no longer works: no pass runs until the user signs in again.
    bool needsSignIn = false;

    friend bool operator==(const AccountState&, const AccountState&) = default;
};

} // namespace quellix::mail
