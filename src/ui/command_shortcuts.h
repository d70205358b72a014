// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quellix::ui {

struct MainWindowActions;

// Gives the commands a user repeats their keys: "Run" Ctrl+R, "Start Chk" Ctrl+L, "Stop Chk"
// Ctrl+Shift+L, "Refresh" F5, "Help" the desktop's help key (F1) and "Mail accounts…" Ctrl+M.
// The menus show a key beside their item by themselves; the toolbar's tooltips get it after
// their hint, as "(Ctrl+R)".
void giveCommandShortcuts(const MainWindowActions& actions);

} // namespace quellix::ui
