// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/loop_status.h"

#include <QCoreApplication>
#include <QString>

class QLabel;

namespace quellix::ui {

class MainWindow;

// Shows the loop's status where the user looks without opening the window: the tray icon's
// tooltip says whether the loop is on and what its last check did; a trouble that begins is
// told once in a desktop notification, and stands in the status bar, right of the countdown,
// while it lasts.
class LoopStatusView {
    Q_DECLARE_TR_FUNCTIONS(LoopStatusView)

public:
    explicit LoopStatusView(MainWindow& window);
    ~LoopStatusView();
    LoopStatusView(const LoopStatusView&) = delete;
    LoopStatusView& operator=(const LoopStatusView&) = delete;

    // Shows `status`; `troubleBegan`: its trouble has just begun, and is told now.
    void show(const checking::LoopStatus& status, bool troubleBegan);

    static QString tooltipText(const checking::LoopStatus& status);
    static QString troubleText(checking::LoopStatus::Trouble trouble);

private:
    MainWindow& window_;
    QLabel* troublePanel_; // in the window's status bar, and gone with the view
};

} // namespace quellix::ui
