// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include "app/command_line.h"
#include "app/killed_writes.h"
#include "app/termination_signals.h"
#include "browser/engine_environment.h"
#include "mail/account_checks.h"
#include "mail/account_passwords.h"
#include "mail/account_store.h"
#include "mailpage/layout_file.h"
#include "platform/data_folders.h"
#include "platform/desktop_services.h"
#include "platform/program_folders.h"
#include "platform/running_copy_mark.h"
#include "platform/runtime_folder.h"
#include "platform/settings_store.h"
#include "platform/single_instance.h"
#include "signin/document_fetch.h"
#include "ui/about_box.h"
#include "ui/accounts_dialog.h"
#include "ui/add_dialog.h"
#include "ui/add_filter_dialog.h"
#include "ui/check_commands.h"
#include "ui/edit_dialog.h"
#include "ui/icon_set.h"
#include "ui/interval_dialog.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/page_info_commands.h"
#include "ui/page_site_commands.h"
#include "ui/rule_edit_commands.h"
#include "ui/shell_commands.h"
#include "ui/window_account_host.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTranslator>
#include <QWebEngineProfile>

#include <cstdio>
#include <memory>
#include <span>

namespace quellix::app {
namespace {

// For automated runs (the tests of the whole program): with QUELLIX_MESSAGE_LOG naming a
// file, every message box is appended there as "caption<TAB>text" instead of waiting for a
// user who is not there.
void logMessageBoxesWhenAsked()
{
    const QString logPath = qEnvironmentVariable("QUELLIX_MESSAGE_LOG");
    if (logPath.isEmpty())
        return;
    ui::setMessageBoxInterceptor([logPath](const ui::ShownBox& box) {
        QFile log(logPath);
        if (log.open(QIODevice::Append | QIODevice::Text))
            log.write((box.caption + u'\t' + box.text + u'\n').toUtf8());
    });
}

template <typename Dialog>
std::unique_ptr<Dialog> makeDialog()
{
    return std::make_unique<Dialog>();
}

} // namespace

int runQuellix(int argc, char** argv)
{
    // Answered before anything needs a display.
    if (const auto answer = commandLineAnswer(std::span<const char* const>(argv + 1, argv + argc)))
        return std::fputs(answer->c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    browser::prepareEngineEnvironment();
    QApplication app(argc, argv);
    // No display name: the toolkit would add it to every caption that does not end in it.
    QApplication::setApplicationName(ui::kApplicationTitle);
    // Lets the desktop match the window to its desktop entry (the Wayland app id).
    QGuiApplication::setDesktopFileName(QStringLiteral(QUELLIX_APP_ID));
    QApplication::setWindowIcon(ui::applicationIcon());
    // The window hides to the tray; only "Exit" and the end of the session end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    logMessageBoxesWhenAsked();

    const ProgramFolders folders = findProgramFolders(QCoreApplication::applicationDirPath().toStdString() + "/");
    // The texts in the user's language where a catalogue for it was shipped; the program's
    // own texts are the English ones.
    QTranslator translator;
    if (translator.load(QLocale(), QStringLiteral("quellix"), QStringLiteral("_"),
                        QString::fromStdString(folders.shippedFolder + "translations")))
        QCoreApplication::installTranslator(&translator);

    SingleInstance instance;
    if (!instance.claim()) {
        ui::showBox(nullptr, QCoreApplication::translate("quellix::app", "Error"),
                    QCoreApplication::translate("quellix::app", "This program is already started !"),
                    QMessageBox::Critical);
        return 0;
    }
    // quellix-rules finds the running copy, and the folder of its rule files, by this mark.
    const RunningCopyMark runningMark(userRuntimeFolder(), folders.userFolder);

    const std::string settingsFile = SettingsStore::defaultFilePath();
    removeTemporaryFilesOfKilledWrites(folders.userFolder, settingsFile);
    SettingsStore settings(settingsFile);
    // The webmail's sign-in is kept between runs, in the user's data folder; the profile
    // outlives the window and its pages.
    QWebEngineProfile browserProfile(QStringLiteral("Quellix"));
    // The webmail sites besides the classic inbox, read once at start; a damaged file is
    // left out and named once, below.
    mailpage::LayoutCatalog layouts = mailpage::loadLayoutFolders(dataFolders(folders.shippedFolder, "layouts"));
    ui::MainWindowSetup setup;
    setup.siteLayouts = std::move(layouts.layouts);
    setup.browserProfile = &browserProfile;
    setup.programFolder = folders.userFolder;
    setup.shippedFolder = folders.shippedFolder;
    setup.settings = &settings;
    setup.instance = &instance;
    ui::MainWindow window(std::move(setup));
    // The dialogs are made when a command first opens them, not before the window shows.
    const ui::RuleEditCommands ruleEditCommands(
        window, ui::DialogOnFirstUse<ui::AddDialog>(makeDialog<ui::AddDialog>),
        ui::DialogOnFirstUse<ui::EditDialog>(makeDialog<ui::EditDialog>),
        ui::DialogOnFirstUse<ui::AddFilterDialog>(makeDialog<ui::AddFilterDialog>));
    const ui::PageInfoCommands pageInfoCommands(window);
    const ui::PageSiteCommands pageSiteCommands(window);
    // The mail accounts: nothing is read from the secret service before an account needs it.
    mail::AccountPasswords accountPasswords;
    // Made before the check commands that use them and gone after them; at exit the accounts'
    // threads end with a bound.
    SystemDesktopServices desktop;
    ui::WindowAccountHost accountHost(window, desktop);
    mail::AccountChecks accountChecks(accountHost, accountHost, accountPasswords);
    const ui::CheckCommands checkCommands(window, ui::DialogOnFirstUse<ui::IntervalDialog>([&settings] {
                                              return std::make_unique<ui::IntervalDialog>(settings);
                                          }),
                                          checking::kMillisecondsPerMinute, nullptr, &accountChecks);
    const ui::ShellCommands shellCommands(window, ui::DialogOnFirstUse<ui::AboutBox>(makeDialog<ui::AboutBox>),
                                          desktop);
    mail::AccountStore accountStore(settings);
    // "Add" looks an address up in the shipped and the user's provider files, then at its domain.
    ui::AccountsDialog accountsDialog(accountStore, accountPasswords, desktop,
                                      {dataFolders(folders.shippedFolder, "providers"), signin::fetchDocument},
                                      &accountChecks);
    QObject::connect(window.actions().mailAccounts, &QAction::triggered, &accountsDialog,
                     [&accountsDialog] { accountsDialog.exec(); });
    if (settings.loadProblem())
        ui::showErrorBox(&window, QString::fromStdString(*settings.loadProblem()));
    if (!layouts.problems.empty()) {
        QString files;
        for (const mailpage::LayoutProblem& problem : layouts.problems)
            files += QStringLiteral("\n") + QFile::decodeName(problem.path.c_str()) + QStringLiteral(": ") +
                     QString::fromStdString(problem.reason);
        ui::showNotice(&window, QCoreApplication::translate("quellix::app",
                                                            "Quellix left out these layout files, which it cannot "
                                                            "read; pages of their sites are not checked:%1")
                                    .arg(files));
    }
    if (folders.programFolderShared) {
        const QString programFolder = QCoreApplication::applicationDirPath() + u'/';
        ui::showNotice(&window, QCoreApplication::translate("quellix::app",
                                                            "Other users may write in the program folder \"%1\", where "
                                                            "they could change your rule lists or read your log. "
                                                            "Quellix keeps your files in \"%2\" instead and leaves "
                                                            "those in \"%1\" as they are: move your lists over once "
                                                            "you have checked them, or make the program folder yours "
                                                            "alone.")
                                    .arg(programFolder, QFile::decodeName(folders.userFolder.c_str())));
    }

    window.show();
    // The end of the session ends the program as "Exit" does, keeping the layout, once the
    // work in hand is done. Caught only from here on: a quit asked for before the loop runs
    // would be lost, and before it there is no layout to keep.
    const TerminationSignals sessionEnd;
    QObject::connect(&sessionEnd, &TerminationSignals::received, &window, &ui::MainWindow::sessionEnded);
    return QApplication::exec();
}

} // namespace quellix::app
