// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace quellix::ui {

class MainWindow;

// No check runs while a rule list could not be read at start: without the friends list or the
// not-spam list a check would delete wanted mail. "Run", "Start Chk" and the check of a loaded
// inbox ask here first; a refusal names the list's file in the error box.
class ListsNotReadRefusal {
public:
    explicit ListsNotReadRefusal(MainWindow& window);

    // For "Run" and "Start Chk": true, after the box, while a list is unread. Each press is
    // told.
    bool refusesCommand();

    // For the check of an inbox that loaded while the loop is on: true while a list is unread.
    // The box comes with the first refusal only; the loop keeps reloading the inbox and would
    // otherwise bring one box with every load.
    bool refusesPageLoadCheck();

private:
    std::optional<QString> refusalText() const;

    MainWindow& window_;
    bool pageLoadRefusalTold_ = false;
};

} // namespace quellix::ui
