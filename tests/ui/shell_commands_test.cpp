// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/object_names.h"
#include "ui/shell_commands.h"

#include "browser/web_browser.h"
#include "checking/day_history.h"
#include "checking/day_stamp.h"
#include "platform/desktop_services.h"
#include "platform/file_io.h"
#include "support/file_bytes.h"
#include "support/recording_desktop.h"
#include "support/temp_folder.h"
#include "support/window_controls.h"
#include "ui/about_box.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/program_settings.h"
#include "ui/statistics_window.h"

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quellix::ui {
namespace {

namespace names = object_names;

// Runs the real main window and its commands against a temporary folder, with message boxes and
// desktop requests recorded instead of shown or carried out. What the window reads while it is
// being made has to be prepared before the first call of window(), menu and button helpers
// included.
class ShellCommandsTest : public ::testing::Test {
protected:
    ShellCommandsTest()
    {
        // The interceptor is set for the whole program and captures this fixture, so the
        // destructor has to take it out before boxes is gone.
        setMessageBoxInterceptor([this](const ShownBox& box) { boxes.push_back(box); });
        test::writeFileBytes(folder.file("index.html"), "<p>start</p>");
    }
    ~ShellCommandsTest() override { setMessageBoxInterceptor({}); }

    // The window and its commands, made on first use so that a test can prepare the
    // settings and the autostart folder first.
    MainWindow& window()
    {
        // Later calls return the same window, so changes to shippedFolder or autostartFolder after
        // the first call have no effect.
        if (!window_) {
            MainWindowSetup setup;
            setup.programFolder = folder.path();
            setup.shippedFolder = shippedFolder;
            // The window gets a pointer to the fixture's own store, so a value written by
            // setProgramValue() later in a test goes into the same store the window uses.
            setup.settings = &settings;
            setup.autostart = Autostart(autostartFolder);
            window_ = std::make_unique<MainWindow>(std::move(setup));
            // The commands are tied to the window made just above. Being declared after window_,
            // they are also destroyed before it.
            commands_ = std::make_unique<ShellCommands>(*window_, aboutBox, desktop);
        }
        return *window_;
    }

    // This goes through window(), so the first call also makes the window; files that must affect
    // it have to exist by then.
    QAction& startAtLogin() { return test::menuItem(window(), names::kStartAtLoginItem); }

    void setProgramValue(const char* name, const std::string& value)
    {
        settings.write(kProgramKey, name, SettingsValue(value));
    }

    // The folder is declared first because the settings path and the autostart path are both built
    // from it.
    test::TempFolder folder;
    SettingsStore settings{folder.file("config/settings.reg")};
    // This is just a path: the fixture does not create the folder, so a test can decide whether it
    // can be made.
    std::string autostartFolder = folder.file("xdg/autostart");
    // Where an installed tree keeps the start page and help; empty: the program folder.
    std::string shippedFolder;
    // The desktop and the About box are handed to the commands and are declared before them, so
    // they outlive them.
    test::RecordingDesktop desktop;
    AboutBox aboutBox;
    std::vector<ShownBox> boxes;

private:
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<ShellCommands> commands_;
};

TEST_F(ShellCommandsTest, ToolsShowsTheProgramFolderWithItsSeparatorInAPlainNotice)
{
    test::toolButton(window(), names::kToolsButton).click();
    // An ASSERT stops the test here when no box was recorded, as the lines below index boxes[0].
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text.toStdString(), folder.path());
    // Equality with the folder's path alone would not show that this path ends in a separator, so
    // that is checked on its own.
    EXPECT_TRUE(boxes[0].text.endsWith(u'/'));
    EXPECT_EQ(boxes[0].caption, "Quellix");
    EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
}

TEST_F(ShellCommandsTest, StartWithWindowsWritesTheQuotedProgramPathAndRemovesItAgain)
{
    const std::string entry = autostartFolder + "/QVRSpam.desktop";
    // With no entry file in the autostart folder the mark starts off, which makes the first
    // trigger below a switch to on.
    ASSERT_FALSE(startAtLogin().isChecked());

    startAtLogin().trigger();
    EXPECT_TRUE(startAtLogin().isChecked());
    const std::string text = test::readFileBytes(entry);
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    // The newlines on both sides pin the whole line, so a missing quote or an added argument would
    // fail the search.
    EXPECT_NE(text.find("\nExec=\"" + program + "\"\n"), std::string::npos) << text;

    startAtLogin().trigger();
    EXPECT_FALSE(startAtLogin().isChecked());
    // Switching off removes the file itself, not just the Exec line in it.
    EXPECT_FALSE(fileExists(entry));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ShellCommandsTest, StartWithWindowsRefusedWhereTheFolderCannotBeMade)
{
    // A regular file where a folder above the autostart folder must be: no user, root
    // included, can create the folder there.
    test::writeFileBytes(folder.file("xdg"), "not a folder");

    // This is the first use of the window, after the blocking file is in place. Triggering a
    // checkable action ticks it before the command runs.
    startAtLogin().trigger();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, "Failed to create key Software\\Microsoft\\Windows\\CurrentVersion\\Run.");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    // The tick set by the trigger has to be taken back when the entry could not be written.
    EXPECT_FALSE(startAtLogin().isChecked());

    // Switching off where nothing can be removed still clears the mark, silently.
    startAtLogin().setChecked(true);
    // setChecked() emits no triggered signal, so the mark was set without running the command;
    // this trigger clears it and runs the switching off.
    startAtLogin().trigger();
    EXPECT_FALSE(startAtLogin().isChecked());
    // The count is still 1 from the refusal above, so the second trigger added no box.
    EXPECT_EQ(boxes.size(), 1U);
}

TEST_F(ShellCommandsTest, BackForwardAndStopOnTheFirstPageShowNothing)
{
    // The window is made by the first click, so the browser has no earlier or later page to go to.
    for (const char* name : {names::kBackButton, names::kForwardButton, names::kStopLoadingButton})
        test::toolButton(window(), QString::fromLatin1(name)).click();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ShellCommandsTest, YahooGoesToTheWebmailStartPageOfTheSettings)
{
    // A local file stands for the sign-in page, so the test needs no network.
    test::writeFileBytes(folder.file("signin.html"), "<title>sign in</title><p>sign in</p>");
    const QUrl signIn = QUrl::fromLocalFile(QString::fromStdString(folder.file("signin.html")));
    setProgramValue("WebmailStartPage", signIn.toString().toStdString());

    test::toolButton(window(), names::kWebmailButton).click();
    // Loading runs in the event loop, so the address is polled for up to 20 seconds. On a timeout
    // the address reached is printed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window().browser().url() == signIn; }, 20000))
        << window().browser().url().toString().toStdString();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ShellCommandsTest, YahooShowsWhyAnAddressCannotBeOpened)
{
    // The text is stored as it is; the refusal comes when the button is used.
    setProgramValue("WebmailStartPage", "not an address");
    test::toolButton(window(), names::kWebmailButton).click();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, "Invalid address.");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
}

TEST_F(ShellCommandsTest, UpdateAndTheAboutLinkOpenTheMakersWebSite)
{
    // Until the project has a public home, the help beside the program, at its section on
    // versions and updates.
    QUrl help = QUrl::fromLocalFile(QString::fromStdString(folder.file("quellix-help.html")));
    // The fragment is part of the expected address, so opening the help at its top would not
    // match.
    help.setFragment(QStringLiteral("versions"));
    // An empty setting means that nothing is written and the default applies.
    const struct {
        std::optional<std::string> setting;
        QUrl opened;
        QString linkText;
    } cases[] = {
        {std::nullopt, help, QStringLiteral("quellix-help.html")},
        {"https://www.example.net/quellix/", QUrl(QStringLiteral("https://www.example.net/quellix/")),
         QStringLiteral("www.example.net")},
    };
    // The order of the cases matters: a setting once written stays in the store, so the default
    // has to be tried first. The second case changes the setting with the window already made, so
    // the address must be looked up on use.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.value_or("(default)"));
        if (c.setting)
            setProgramValue("MakerWebSite", *c.setting);
        // Each case must count just its own two openings.
        desktop.urls.clear();

        test::toolButton(window(), names::kUpdateButton).click();
        auto* link = aboutBox.findChild<QLabel*>(QStringLiteral("TntLabel1"));
        ASSERT_NE(link, nullptr);
        // The box shows the address of the moment it is opened.
        QTimer::singleShot(0, &aboutBox, [&] {
            QTest::mouseClick(link, Qt::LeftButton);
            aboutBox.accept();
        });
        // The trigger does not return until the box is closed, so the timer was set beforehand:
        // its function runs in the box's own event loop, clicks the link and closes the box.
        test::menuItem(window(), names::kAboutItem).trigger();
        EXPECT_EQ(link->text(), c.linkText);

        // One address comes from the update button and one from the link, and both must be the
        // same.
        EXPECT_EQ(desktop.urls, (std::vector<QUrl>{c.opened, c.opened}));
        EXPECT_TRUE(desktop.files.empty());
    }
    EXPECT_TRUE(boxes.empty());
}

// Ties the section name in the code to the id of a heading in the help document. Renaming one
// without the other would leave the opened address pointing at no section, so this fails first.
TEST(HelpDocument, HoldsTheSectionOnVersionsAndUpdatesThatUpdateOpens)
{
    const std::string help = test::readFileBytes(QUELLIX_HELP_DOCUMENT);
    EXPECT_NE(help.find(std::string("<h2 id=\"") + ShellCommands::kUpdatesSection + "\">"), std::string::npos);
}

TEST_F(ShellCommandsTest, LogFileOpensTheProgramFoldersLogFromAnyWorkingFolder)
{
    test::writeFileBytes(folder.file("log.txt"), "Spam[12/15/2026]: Eve->cheap pills\r\n");
    // A second folder holds a log of the same name; a path relative to the working folder would
    // pick that one.
    const test::TempFolder elsewhere;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(elsewhere.path())));
    test::writeFileBytes(elsewhere.file("log.txt"), "not this one");
    test::menuItem(window(), names::kLogFileItem).trigger();
    // The working folder belongs to the whole process, so it is put back before the checks and
    // before the temporary folder is removed.
    QDir::setCurrent(before);

    EXPECT_EQ(desktop.files, (std::vector<std::string>{folder.file("log.txt")}));
    EXPECT_TRUE(desktop.urls.empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ShellCommandsTest, LogFileWithNoLogYetSaysSoInAPlainNotice)
{
    test::menuItem(window(), names::kLogFileItem).trigger();
    // With no file the desktop must not be asked at all, since the notice takes its place.
    EXPECT_TRUE(desktop.files.empty());
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text.toStdString(), "There is no log yet: Quellix starts \"" + folder.file("log.txt") +
                                               "\" when a check first decides on a message.");
    EXPECT_EQ(boxes[0].caption, "Quellix");
    EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
}

TEST_F(ShellCommandsTest, StatisticsOpensFromTheViewMenuWithTheHistoryAndTheTopRules)
{
    // The day comes from the window's own clock, so the stamps written below are counted from the
    // same today as the window's.
    const auto today = checking::localDay(window().clock()());
    // Day k of the 30 (0 the oldest) deleted k * 2 spam; one day older is not shown.
    for (int k = 0; k < checking::kDayHistoryDays; ++k)
        settings.write(checking::kDayHistoryKey, checking::dayStamp(checking::daysBefore(today, 29 - k)),
                       SettingsValue(std::to_string(k * 2)));
    // The days shown run from 29 days back up to today, so 30 days back is just outside. Its 500
    // matches none of the expected bars and would stand out.
    settings.write(checking::kDayHistoryKey, checking::dayStamp(checking::daysBefore(today, 30)),
                   SettingsValue(std::string("500")));
    // Two lines name the same rule for different messages, so grouping has to go by the text after
    // "Rule: " and not by the whole line.
    test::writeFileBytes(folder.file("log.txt"),
                         "Spam[12/15/2026]: a->pills ||| Rule: spam_list=pills partial match\r\n"
                         "NoSp[12/15/2026]: boss->hi ||| Rule: Friends_list=boss perfect match\r\n"
                         "Spam[12/15/2026]: b->pills now ||| Rule: spam_list=pills partial match\r\n");

    test::menuItem(window(), names::kStatisticsItem).trigger();

    // The window is looked up among the main window's children, which also shows that the main
    // window owns it.
    auto* statistics = window().findChild<StatisticsWindow*>(QStringLiteral("StatisticsWindow"));
    ASSERT_NE(statistics, nullptr);
    EXPECT_TRUE(statistics->isVisible());
    EXPECT_EQ(statistics->windowTitle(), "Statistics");
    auto* chart = statistics->findChild<QChartView*>(QStringLiteral("DailySpamChart"));
    ASSERT_NE(chart, nullptr);
    // The counts are asserted before front() is called, which is undefined on an empty list.
    ASSERT_EQ(chart->chart()->series().size(), 1);
    auto* bars = qobject_cast<QBarSeries*>(chart->chart()->series().front());
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->barSets().size(), 1);
    const QBarSet* days = bars->barSets().front();
    // Bar 0 is the oldest day with 0 and bar 29 is today with 29 * 2 = 58; a list in the wrong
    // direction would fail at both ends.
    ASSERT_EQ(days->count(), 30);
    for (int k = 0; k < 30; ++k)
        EXPECT_EQ(days->at(k), k * 2) << k;
    auto* axis = qobject_cast<QBarCategoryAxis*>(chart->chart()->axes(Qt::Horizontal).front());
    ASSERT_NE(axis, nullptr);
    // The last label belongs to today and is the first five characters of its stamp.
    EXPECT_EQ(axis->categories().back().toStdString(), checking::dayStamp(today).substr(0, 5));

    auto* rules = statistics->findChild<QTreeWidget*>(QStringLiteral("TopRules"));
    ASSERT_NE(rules, nullptr);
    // Three log lines give two rows: the pills rule with 2 comes before the friends rule with 1.
    ASSERT_EQ(rules->topLevelItemCount(), 2);
    EXPECT_EQ(rules->topLevelItem(0)->text(0), "spam_list=pills partial match");
    EXPECT_EQ(rules->topLevelItem(0)->text(1), "2");
    EXPECT_EQ(rules->topLevelItem(1)->text(0), "Friends_list=boss perfect match");
    EXPECT_EQ(rules->topLevelItem(1)->text(1), "1");
    EXPECT_TRUE(boxes.empty());

    // Shown again, the same window has the numbers of now.
    statistics->close();
    // Emptying the log makes old and new numbers differ, so a window shown again without reading
    // would still list two rules.
    test::writeFileBytes(folder.file("log.txt"), "");
    test::menuItem(window(), names::kStatisticsItem).trigger();
    // One child means that the closed window was reused, which is also why the pointers taken
    // above still hold.
    EXPECT_EQ(window().findChildren<StatisticsWindow*>().size(), 1);
    EXPECT_TRUE(statistics->isVisible());
    EXPECT_EQ(rules->topLevelItemCount(), 0);
}

TEST_F(ShellCommandsTest, StatisticsWithAnUnreadableLogSaysWhyInAnErrorBox)
{
    // A folder in the log's place exists but cannot be read as a file, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder.file("log.txt"))));
    test::menuItem(window(), names::kStatisticsItem).trigger();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    // The failure must come before the window is made, so none is left behind empty.
    EXPECT_EQ(window().findChild<StatisticsWindow*>(), nullptr);
}

TEST_F(ShellCommandsTest, HelpOpensTheDocumentBesideTheProgramAndIsSilentWithoutIt)
{
    test::menuItem(window(), names::kHelpItem).trigger();
    EXPECT_TRUE(desktop.files.empty());
    EXPECT_TRUE(boxes.empty());

    // The file appears after the window was made and used, so the command has to look for it at
    // each call.
    test::writeFileBytes(folder.file("quellix-help.html"), "<h1>Help</h1>");
    test::menuItem(window(), names::kHelpItem).trigger();
    EXPECT_EQ(desktop.files, (std::vector<std::string>{folder.file("quellix-help.html")}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ShellCommandsTest, AnInstalledTreeOpensItsOwnHelpWhileToolsShowsTheUsersFolder)
{
    QDir().mkpath(QString::fromStdString(folder.file("share")));
    test::writeFileBytes(folder.file("share/quellix-help.html"), "<h1>Help</h1>");
    test::writeFileBytes(folder.file("share/index.html"), "<p>start</p>");
    test::writeFileBytes(folder.file("quellix-help.html"), "<h1>Not this one</h1>");
    // This has to be set before the first use of the window, which takes it into its setup. A
    // second help document in the program folder shows which of the two was picked.
    shippedFolder = folder.file("share/");

    test::menuItem(window(), names::kHelpItem).trigger();
    EXPECT_EQ(desktop.files, (std::vector<std::string>{folder.file("share/quellix-help.html")}));
    test::toolButton(window(), names::kToolsButton).click();
    ASSERT_EQ(boxes.size(), 1U);
    // The shipped folder changes where the help is found, but not the folder this notice names.
    EXPECT_EQ(boxes[0].text.toStdString(), folder.path());
}

// The program makes the About box when it is first opened: made once, it opens the maker's
// web site from its link each time, as one made at start does.
TEST_F(ShellCommandsTest, AnAboutBoxMadeAtItsFirstOpeningIsKeptAndItsLinkWorks)
{
    int made = 0;
    AboutBox* box = nullptr;
    // The raw pointer is kept because the box is handed over to the commands, and the test still
    // needs to reach its link.
    const auto makeBox = [&] {
        ++made;
        auto madeBox = std::make_unique<AboutBox>();
        box = madeBox.get();
        return madeBox;
    };
    // The call of window() also makes the fixture's own commands on the same window. This second
    // set is therefore driven by an action of its own, and not by the menu item.
    ShellCommands commands(window(), DialogOnFirstUse<AboutBox>(makeBox), desktop);
    // Building the commands must not build the box.
    EXPECT_EQ(made, 0);
    QAction about(nullptr);
    QObject::connect(&about, &QAction::triggered, &commands, &ShellCommands::showAbout);
    for (int opening = 1; opening <= 2; ++opening) {
        desktop.urls.clear();
        // The action is the timer's context because the box does not exist yet at the first
        // opening. Capturing by reference works as trigger() does not return before the box is
        // closed.
        QTimer::singleShot(0, &about, [&] {
            ASSERT_NE(box, nullptr);
            QTest::mouseClick(box->findChild<QLabel*>(QStringLiteral("TntLabel1")), Qt::LeftButton);
            box->accept();
        });
        about.trigger();
        // The count stays at 1 in the second round, so the box of the first round was shown again.
        EXPECT_EQ(made, 1) << opening;
        // Exactly one address per opening shows that the link was not connected a second time when
        // the box was reused.
        EXPECT_EQ(desktop.urls.size(), 1U) << opening;
    }
}

TEST_F(ShellCommandsTest, AboutIsModalAndReturnsWhenClosed)
{
    bool wasModal = false;
    bool closedByOk = false;
    // The function is queued before the box opens and runs inside its event loop, the one place
    // where the box can be seen as the active modal window.
    QTimer::singleShot(0, &aboutBox, [&] {
        wasModal = aboutBox.isVisible() && QApplication::activeModalWidget() == &aboutBox;
        aboutBox.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
        // Whether OK closed the box is noted before the fallback below, which would hide a button
        // that does nothing.
        closedByOk = !aboutBox.isVisible();
        if (!closedByOk)
            aboutBox.reject(); // so that a failure does not hold the test in the box
    });
    test::menuItem(window(), names::kAboutItem).trigger();
    // Both flags are set by now, since the trigger returned after the box had closed.
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(closedByOk);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace quellix::ui
