// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell_commands.h"

#include "browser/web_browser.h"
#include "checking/day_stamp.h"
#include "checking/spam_log.h"
#include "checking/spam_statistics.h"
#include "platform/autostart.h"
#include "platform/desktop_services.h"
#include "platform/file_io.h"
#include "platform/io_error.h"
#include "ui/about_box.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/program_settings.h"
#include "ui/statistics_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QToolButton>
#include <QUrl>

#include <exception>

namespace quellix::ui {

ShellCommands::ShellCommands(MainWindow& window, DialogOnFirstUse<AboutBox> aboutBox, DesktopServices& desktop)
    : window_(window), aboutBox_(std::move(aboutBox)), desktop_(desktop)
{
    const MainWindowActions& actions = window_.actions();
    connect(actions.goToWebmail, &QAction::triggered, this, &ShellCommands::goToWebmail);
    connect(actions.back, &QAction::triggered, this, &ShellCommands::goBack);
    connect(actions.forward, &QAction::triggered, this, &ShellCommands::goForward);
    connect(actions.stopLoading, &QAction::triggered, this, &ShellCommands::stopLoading);
    connect(actions.tools, &QAction::triggered, this, &ShellCommands::showProgramFolder);
    connect(actions.update, &QAction::triggered, this, &ShellCommands::openUpdatePage);
    connect(actions.logFile, &QAction::triggered, this, &ShellCommands::openLogFile);
    connect(actions.statistics, &QAction::triggered, this, &ShellCommands::showStatistics);
    connect(actions.help, &QAction::triggered, this, &ShellCommands::openHelp);
    connect(actions.about, &QAction::triggered, this, &ShellCommands::showAbout);
    // The item's own toggling is undone first: the command decides from the mark as it was
    // and sets it itself, so a refused switch leaves it clear.
    QAction* startAtLogin = actions.startAtLogin;
    connect(startAtLogin, &QAction::triggered, this, [this, startAtLogin](bool checked) {
        startAtLogin->setChecked(!checked);
        switchStartAtLogin();
    });
    // The box's link is set each time "About" opens it, from the settings of that moment.
    aboutBox_.whenMade([this](AboutBox& box) {
        connect(&box, &AboutBox::linkClicked, this, &ShellCommands::followAboutLink);
    });
}

void ShellCommands::goToWebmail()
{
    try {
        window_.browser().navigate(webmailStartPage(window_.settings()));
    } catch (const browser::BrowserError& error) {
        showErrorBox(&window_, QString::fromStdString(error.what()));
    }
}

// Going back with no earlier page and the like are nothing the user needs to hear about.
void ShellCommands::goBack()
{
    try {
        window_.browser().goBack();
    } catch (const browser::BrowserError&) {
        // No earlier page: the browser stays where it is.
    }
}

void ShellCommands::goForward()
{
    try {
        window_.browser().goForward();
    } catch (const browser::BrowserError&) {
        // No later page: the browser stays where it is.
    }
}

void ShellCommands::stopLoading()
{
    try {
        window_.browser().stop();
    } catch (const browser::BrowserError&) {
        // Nothing to stop.
    }
}

void ShellCommands::showProgramFolder()
{
    showNotice(&window_, QFile::decodeName(window_.programFolder().c_str()));
}

void ShellCommands::openUpdatePage()
{
    openMakerWebSite();
}

void ShellCommands::followAboutLink()
{
    openMakerWebSite();
}

// Until the project has a public home, the help shipped with the program tells where a newer
// version comes from; an address in the settings goes first.
QUrl ShellCommands::makerWebSite() const
{
    QUrl help = QUrl::fromLocalFile(QFile::decodeName((window_.shippedFolder() + kHelpFileName).c_str()));
    help.setFragment(QString::fromLatin1(kUpdatesSection));
    const std::string address = ui::makerWebSite(window_.settings(), help.toString().toStdString());
    return QUrl::fromUserInput(QString::fromStdString(address));
}

void ShellCommands::openMakerWebSite()
{
    desktop_.openUrl(makerWebSite());
}

void ShellCommands::openLogFile()
{
    // The program folder's log, wherever the program was started from. Before the first
    // decision there is none, and the desktop would show nothing at all for a missing file.
    const std::string path = window_.programFolder() + std::string(checking::kLogFileName);
    if (!fileExists(path)) {
        showNotice(&window_, tr("There is no log yet: Quellix starts \"%1\" when a check first "
                                "decides on a message.")
                                 .arg(QFile::decodeName(path.c_str())));
        return;
    }
    desktop_.openLocalFile(path);
}

void ShellCommands::showStatistics()
{
    const checking::SpamLog log(window_.programFolder(), window_.clock());
    checking::SpamStatistics statistics;
    try {
        statistics = checking::gatherSpamStatistics(window_.settings(), log, checking::localDay(window_.clock()()));
    } catch (const IoError& error) {
        showErrorBox(&window_, QString::fromStdString(error.what()));
        return;
    }
    if (statisticsWindow_ == nullptr)
        statisticsWindow_ = new StatisticsWindow(&window_);
    statisticsWindow_->showStatistics(statistics);
    statisticsWindow_->show();
    statisticsWindow_->raise();
    statisticsWindow_->activateWindow();
}

void ShellCommands::switchStartAtLogin()
{
    QAction& item = *window_.actions().startAtLogin;
    if (item.isChecked()) {
        window_.autostart().disable();
        item.setChecked(false);
        return;
    }
    try {
        window_.autostart().enable(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
    } catch (const AutostartError& error) {
        showErrorBox(&window_, QString::fromStdString(error.what()));
        return;
    }
    item.setChecked(true);
}

void ShellCommands::openHelp()
{
    // Opened at its start, the default topic. Without the document there is nothing to show
    // and nothing is said.
    const std::string path = window_.shippedFolder() + kHelpFileName;
    if (fileExists(path))
        desktop_.openLocalFile(path);
}

void ShellCommands::showAbout()
{
    aboutBox_->setMakerWebSite(makerWebSite().toString());
    aboutBox_->exec();
}

} // namespace quellix::ui
