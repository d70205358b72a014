#include "ui/shell_commands.h"

#include "browser/web_browser.h"
#include "checking/spam_log.h"
#include "platform/autostart.h"
#include "platform/desktop_services.h"
#include "platform/file_io.h"
#include "ui/about_box.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/program_settings.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QToolButton>
#include <QUrl>

#include <exception>

namespace quellix::ui {

ShellCommands::ShellCommands(MainWindow& window, AboutBox& aboutBox, DesktopServices& desktop)
    : window_(window), aboutBox_(aboutBox), desktop_(desktop)
{
    const auto onButton = [this](const char* name, void (ShellCommands::*handler)()) {
        connect(window_.toolButton(QString::fromLatin1(name)).defaultAction(), &QAction::triggered,
                this, handler);
    };
    onButton("ToolButton1", &ShellCommands::ToolButton1Click);
    onButton("ToolButton6", &ShellCommands::ToolButton6Click);
    onButton("ToolButton7", &ShellCommands::ToolButton7Click);
    onButton("ToolButton9", &ShellCommands::ToolButton9Click);
    onButton("ToolButton11", &ShellCommands::ToolButton11Click);
    onButton("ToolButton5", &ShellCommands::ToolButton5Click);
    connect(&window_.menuItem(QStringLiteral("Logfile1")), &QAction::triggered, this,
            &ShellCommands::Logfile1Click);
    connect(&window_.menuItem(QStringLiteral("Help2")), &QAction::triggered, this,
            &ShellCommands::Help2Click);
    connect(&window_.menuItem(QStringLiteral("About1")), &QAction::triggered, this,
            &ShellCommands::About1Click);
    // The item's own toggling is undone first: the command decides from the mark as it was
    // and sets it itself, so a refused switch leaves it clear.
    QAction& startAtLogin = window_.menuItem(QStringLiteral("Startwithwindows1"));
    connect(&startAtLogin, &QAction::triggered, this, [this, &startAtLogin](bool checked) {
        startAtLogin.setChecked(!checked);
        Startwithwindows1Click();
    });
    connect(&aboutBox_, &AboutBox::linkClicked, this, &ShellCommands::TntLabel1Click);
    aboutBox_.setMakerWebSite(makerWebSite().toString());
}

void ShellCommands::ToolButton1Click()
{
    try {
        window_.browser().navigate(webmailStartPage(window_.settings()));
    } catch (const std::exception& error) {
        showErrorBox(&window_, QString::fromStdString(error.what()));
    }
}

// Going back with no earlier page and the like are nothing the user needs to hear about.
void ShellCommands::ToolButton6Click()
{
    try {
        window_.browser().goBack();
    } catch (const std::exception&) {
    }
}

void ShellCommands::ToolButton7Click()
{
    try {
        window_.browser().goForward();
    } catch (const std::exception&) {
    }
}

void ShellCommands::ToolButton9Click()
{
    try {
        window_.browser().stop();
    } catch (const std::exception&) {
    }
}

void ShellCommands::ToolButton11Click()
{
    showNotice(&window_, QFile::decodeName(window_.programFolder().c_str()));
}

void ShellCommands::ToolButton5Click()
{
    openMakerWebSite();
}

void ShellCommands::TntLabel1Click()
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

void ShellCommands::Logfile1Click()
{
    // The program folder's log, wherever the program was started from. Before the first
    // decision there is none, and the desktop would show nothing at all for a missing file.
    const std::string path = window_.programFolder() + std::string(checking::kLogFileName);
    if (!fileExists(path)) {
        showNotice(&window_, QStringLiteral("There is no log yet: Quellix starts \"%1\" when a check first "
                                            "decides on a message.")
                                 .arg(QFile::decodeName(path.c_str())));
        return;
    }
    desktop_.openLocalFile(path);
}

void ShellCommands::Startwithwindows1Click()
{
    QAction& item = window_.menuItem(QStringLiteral("Startwithwindows1"));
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

void ShellCommands::Help2Click()
{
    // Opened at its start, the default topic. Without the document there is nothing to show
    // and nothing is said.
    const std::string path = window_.shippedFolder() + kHelpFileName;
    if (fileExists(path))
        desktop_.openLocalFile(path);
}

void ShellCommands::About1Click()
{
    aboutBox_.setMakerWebSite(makerWebSite().toString());
    aboutBox_.exec();
}

} // namespace quellix::ui
