// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QSystemTrayIcon;

// Every desktop notification the program shows goes through here, so that tests can read it
// where no desktop would show it.
namespace quellix::ui {

// A notification from the tray icon, titled with the application title.
void showDesktopNotice(QSystemTrayIcon& icon, const QString& text);

// While set, notifications are handed to `interceptor` instead of being shown; an empty
// function shows them again.
void setDesktopNoticeInterceptor(std::function<void(const QString&)> interceptor);

} // namespace quellix::ui
