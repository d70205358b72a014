// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tray_notice.h"

#include "platform/io_error.h"
#include "ui/desktop_notices.h"
#include "ui/program_settings.h"

namespace quellix::ui {

QString TrayNotice::text()
{
    return tr("Quellix keeps running in the tray, and the loop goes on checking. Click its icon to bring the "
              "window back; \"Exit\" in the File menu or the tray menu ends it.");
}

void TrayNotice::tellOnce(SettingsStore& settings, QSystemTrayIcon& icon)
{
    if (settings.readNumber(kProgramKey, kTrayNoticeShownValue).value_or(0) != 0)
        return;
    // Kept before it shows: a program ended while the notice is on the screen has told it.
    try {
        settings.write(kProgramKey, kTrayNoticeShownValue, std::uint32_t{1});
    } catch (const IoError&) {
        // Told again at the next close rather than in a box over a window just put away.
    }
    showDesktopNotice(icon, text());
}

} // namespace quellix::ui
