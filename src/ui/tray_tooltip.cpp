// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tray_tooltip.h"

#include <QSystemTrayIcon>

namespace quellix::ui {

// Each source's setter replaces only its own part, then show() rebuilds the whole tooltip from
// both, so the two may report in either order.
void TrayTooltip::showLoop(const QString& loopText)
{
    loop_ = loopText;
    show();
}

void TrayTooltip::showAccountTroubles(const QStringList& troubles)
{
    accountTroubles_ = troubles;
    show();
}

void TrayTooltip::show()
{
    QStringList lines{loop_};
    lines += accountTroubles_;
    icon_.setToolTip(lines.join(QLatin1Char('\n')));
}

} // namespace quellix::ui
