// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QSystemTrayIcon;

namespace quellix::ui {

// The tray icon's tooltip, told by two sources at once: the loop's state on its first line,
// and below it each mail account that fails now, so that neither writes over the other.
class TrayTooltip {
public:
    explicit TrayTooltip(QSystemTrayIcon& icon) : icon_(icon) {}

    void showLoop(const QString& loopText);
    // Every failing account's sentence; none when all work.
    void showAccountTroubles(const QStringList& troubles);

private:
    void show();

    QSystemTrayIcon& icon_;
    QString loop_;
    QStringList accountTroubles_;
};

} // namespace quellix::ui
