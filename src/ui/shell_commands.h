// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/about_box.h"
#include "ui/dialog_on_first_use.h"

#include <QObject>
#include <QUrl>

namespace quellix {
class DesktopServices;
}

namespace quellix::ui {

class MainWindow;
class StatisticsWindow;

// The simple commands of the main window: browsing from the toolbar, the program's folder,
// the maker's web site, the log and its statistics, starting at login, the help and the About box. Each runs to
// its end and keeps nothing between runs. Made once, it wires itself to the window's
// buttons and menu items and to the About box's link.
class ShellCommands : public QObject {
    Q_OBJECT

public:
    ShellCommands(MainWindow& window, DialogOnFirstUse<AboutBox> aboutBox, DesktopServices& desktop);

    // The help document beside the executable, and its section on versions and updates.
    static constexpr const char* kHelpFileName = "quellix-help.html";
    static constexpr const char* kUpdatesSection = "versions";

    void goToWebmail();       // "Yahoo"
    void goBack();            // "Back"
    void goForward();         // "Forward"
    void stopLoading();       // "Stop"
    void showProgramFolder(); // "Tools"
    void openUpdatePage();    // "Update"
    void openLogFile();
    void showStatistics();
    void switchStartAtLogin();
    void openHelp();
    void showAbout();
    void followAboutLink();

private:
    QUrl makerWebSite() const;
    void openMakerWebSite();

    MainWindow& window_;
    DialogOnFirstUse<AboutBox> aboutBox_;
    DesktopServices& desktop_;
    // Made at the first "Statistics" and shown again, with fresh numbers, by each later one.
    StatisticsWindow* statisticsWindow_ = nullptr;
};

} // namespace quellix::ui
