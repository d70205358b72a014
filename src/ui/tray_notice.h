// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/settings_store.h"

#include <QCoreApplication>
#include <QString>
#include <string_view>

class QSystemTrayIcon;

namespace quellix::ui {

// "TrayNoticeShown" under the program's key: set once the user was told, at the first close
// of the window, that Quellix goes on in the tray.
inline constexpr std::string_view kTrayNoticeShownValue = "TrayNoticeShown";

// The window was put away in the tray: the first time for this user, a desktop notification
// says that Quellix keeps running there; never again after that, in this run or a later one.
// A settings file that cannot be written leaves the notice to be shown at the next close.
class TrayNotice {
    Q_DECLARE_TR_FUNCTIONS(TrayNotice)

public:
    static QString text();
    static void tellOnce(SettingsStore& settings, QSystemTrayIcon& icon);
};

} // namespace quellix::ui
