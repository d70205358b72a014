#include "app/application.h"

#include "browser/engine_environment.h"
#include "platform/settings_store.h"
#include "platform/single_instance.h"
#include "ui/dialog_shells.h"
#include "ui/icon_set.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"

#include <QApplication>
#include <QFile>
#include <QWebEngineProfile>

#include <memory>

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

} // namespace

int runQuellix(int argc, char** argv)
{
    browser::prepareEngineEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quellix"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quellix"));
    QApplication::setWindowIcon(ui::applicationIcon());
    // The window hides to the tray; only "Exit" ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    logMessageBoxesWhenAsked();

    SingleInstance instance;
    if (!instance.claim()) {
        ui::showBox(nullptr, QStringLiteral("Error"), QStringLiteral("This program is already started !"),
                    QMessageBox::Critical);
        return 0;
    }

    SettingsStore settings(SettingsStore::defaultFilePath());
    // The webmail's sign-in is kept between runs, in the user's data folder; the profile
    // outlives the window and its pages.
    QWebEngineProfile browserProfile(QStringLiteral("Quellix"));
    ui::MainWindowSetup setup;
    setup.browserProfile = &browserProfile;
    setup.programFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    setup.settings = &settings;
    ui::MainWindow window(std::move(setup));
    const ui::IntervalDialog intervalDialog;
    const ui::AddDialog addDialog;
    const ui::EditDialog editDialog;
    const ui::AboutBox aboutBox;
    const ui::AddFilterDialog addFilterDialog;
    if (settings.loadProblem())
        ui::showErrorBox(&window, QString::fromStdString(*settings.loadProblem()));

    QObject::connect(&instance, &SingleInstance::anotherStartRequested, &window,
                     &ui::MainWindow::anotherStartRequested);
    window.show();
    return QApplication::exec();
}

} // namespace quellix::app
