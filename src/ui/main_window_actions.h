// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

class QAction;

namespace quellix::ui {

// Add, Edit and Delete of one rule list's popup menu.
struct RuleListActions {
    QAction* add = nullptr;
    QAction* edit = nullptr;
    QAction* remove = nullptr;
};

// The senders pane's popup menu: the selected sender's mail address, or its domain, into
// either sender list. Enabled only while the selected sender has an address.
struct SenderPaneActions {
    QAction* addressToFriends = nullptr;
    QAction* addressToNotFriends = nullptr;
    QAction* domainToFriends = nullptr;
    QAction* domainToNotFriends = nullptr;
};

// The main window's commands, each the action that its toolbar button, menu item or tray item
// triggers. The window makes them; the commands connect to them by what they do.
struct MainWindowActions {
    // The toolbar, left to right.
    QAction* goToWebmail = nullptr; // "Yahoo"
    QAction* getInfo = nullptr;     // "Get info"
    QAction* unknownOnly = nullptr; // "Unkn Only"
    QAction* addFilter = nullptr;   // "Add"
    QAction* run = nullptr;         // "Run"
    QAction* back = nullptr;        // "Back"
    QAction* forward = nullptr;     // "Forward"
    QAction* refresh = nullptr;     // "Refresh"
    QAction* stopLoading = nullptr; // "Stop"
    QAction* startLoop = nullptr;   // "Start Chk": checked while the loop is on
    QAction* stopLoop = nullptr;    // "Stop Chk"
    QAction* tools = nullptr;       // "Tools"
    QAction* update = nullptr;      // "Update"
    // The menus.
    QAction* savePage = nullptr;       // File > Save page for testing
    QAction* exit = nullptr;           // File > Exit
    QAction* undo = nullptr;           // Edit > Undo: enabled while a change can be taken back
    QAction* logFile = nullptr;        // View > Log file
    QAction* statistics = nullptr;     // View > Statistics
    QAction* startAtLogin = nullptr;   // Options > Start with windows: checked while it is on
    QAction* mailAccounts = nullptr;   // Options > Mail accounts…
    QAction* webmailAddress = nullptr; // Options > Webmail address…
    QAction* help = nullptr;           // Help > Help
    QAction* about = nullptr;          // Help > About
    // The tray menu.
    QAction* showWindow = nullptr;
    QAction* hideWindow = nullptr;
    QAction* trayExit = nullptr;
    // The rule lists' popup menus, in the order of RuleListId.
    std::array<RuleListActions, 4> ruleLists{};
    SenderPaneActions senderPane{};
};

} // namespace quellix::ui
