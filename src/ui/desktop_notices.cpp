// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/desktop_notices.h"

#include "ui/message_boxes.h"

#include <QSystemTrayIcon>

#include <utility>

namespace quellix::ui {
namespace {

std::function<void(const QString&)>& interceptor()
{
    // The local static is built on the first call, so reading and replacing it work on one shared
    // object whatever the start-up order; it begins empty, and an empty function lets notices
    // reach the tray.
    static std::function<void(const QString&)> current;
    return current;
}

} // namespace

void showDesktopNotice(QSystemTrayIcon& icon, const QString& text)
{
    if (interceptor()) {
        interceptor()(text);
        return;
    }
    icon.showMessage(kApplicationTitle, text, QSystemTrayIcon::Warning);
}

void setDesktopNoticeInterceptor(std::function<void(const QString&)> replacement)
{
    interceptor() = std::move(replacement);
}

} // namespace quellix::ui
