// SPDX-License-Identifier: GPL-3.0-or-later
// The check commands and the loop on the real main window, reading and clicking a page that
// the test controls; the last test runs them on the real browser engine.
#include "ui/check_commands.h"

#include "browser/web_browser.h"
#include "checking/test_clock.h"
#include "support/browser_host_stub.h"
#include "support/dialog_answers.h"
#include "support/event_loop.h"
#include "support/file_bytes.h"
#include "support/inbox_page_text.h"
#include "support/main_window_readers.h"
#include "support/page_loads.h"
#include "support/temp_folder.h"
#include "support/window_controls.h"
#include "ui/desktop_notices.h"
#include "ui/harvest_pane_view.h"
#include "ui/icon_set.h"
#include "ui/interval_dialog.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/object_names.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quellix::ui {
namespace {

namespace names = object_names;

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const QString kNotInbox = "You are not in the Yahoo classic inbox, not the Yahoo beta inbox !";
const QString kSendersCaption = "Senders - Double click or drag and drop to add to Friends section.";
const std::string kInbox = "http://mail.example/ym/ShowFolder?box=Inbox";

using test::runFor;
using test::runUntil;

// Lets the handler of an event that was just raised take its turn.
void settle()
{
    runFor(50ms);
}

// A page the test sets up: its address (none: no HTML document), its text, whether it is
// loading, and which clicks find no element or fail outright.
class FakePage : public test::BrowserHostStub {
public:
    std::optional<std::string> url;
    std::string text;
    bool busy = false;
    std::set<std::string> missing;
    std::set<std::string> failing;
    std::vector<std::string> clicks;

    std::string documentText() override { return url ? text : std::string(); }
    std::string documentUrl() override
    {
        if (!url)
            throw browser::BrowserError("It's not html document");
        return *url;
    }
    bool clickElementById(std::string_view id) override
    {
        clicks.emplace_back(id);
        if (failing.count(clicks.back()))
            throw browser::BrowserError("The browser did not answer in time");
        return missing.count(clicks.back()) == 0;
    }
    bool isBusy() const override { return busy; }
};

// Two spam messages (0 and 3), one wanted (1), two unknown (2 and 4).
const std::string kInboxText = test::inboxPageText({{"Eve", "Cheap pills"},
                                                    {"Ann Lee", "Lunch"},
                                                    {"Carl", "Holiday photos"},
                                                    {"Bob", "Free pills"},
                                                    {"Dana", "Budget"}});

using Rows = test::PaneRows;

class CheckCommandsTest : public ::testing::Test {
protected:
    CheckCommandsTest()
    {
        setMessageBoxInterceptor([this](const ShownBox& box) { boxes.push_back(box); });
        setDesktopNoticeInterceptor([this](const QString& text) { notices.push_back(text); });
        start();
    }
    ~CheckCommandsTest() override
    {
        setDesktopNoticeInterceptor({});
        setMessageBoxInterceptor({});
    }

    // The window over the files of the folder, its commands, and the rules every test uses.
    void start()
    {
        commands.reset();
        dialog.reset();
        window.reset();
        MainWindowSetup setup;
        setup.programFolder = folder.path();
        setup.settings = &settings;
        setup.autostart = Autostart(folder.file("autostart"));
        setup.clock = clock.clock();
        // No start page: the window's own browser loads nothing, so every page event here is
        // the test's.
        window = std::make_unique<MainWindow>(std::move(setup));
        boxes.clear();
        dialog = std::make_unique<IntervalDialog>(settings);
        commands = std::make_unique<CheckCommands>(*window, *dialog, checking::kMillisecondsPerMinute, &page);
        window->ruleBook().append(RuleListId::Spam, {{"cheap", false}});
        window->ruleBook().append(RuleListId::Spam, {{"pills", false}});
        window->ruleBook().append(RuleListId::Friends, {{"Ann Lee", true}});
        page.url = kInbox;
        page.text = kInboxText;
    }

    QAction& action(const char* name) { return *test::toolButton(*window, QString::fromLatin1(name)).defaultAction(); }
    QAction& startCheck() { return action(names::kStartLoopButton); }
    QAction& stopCheck() { return action(names::kStopLoopButton); }
    QTimer& loopTimer() { return window->loopTimer(); }
    QTimer& countdownTimer() { return window->countdownTimer(); }
    QString sendersCaption() { return window->sendersPane().headerItem()->text(0); }
    Rows paneRows() { return test::paneRows(*window); }
    std::vector<QString> boxTexts() const { return test::boxTexts(boxes); }
    std::string logText() const { return test::readFileBytes(folder.file("log.txt")); }
    static QImage iconImage(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

    // Clicks "Start Chk" and, when the interval dialog opens, answers it with `answer`.
    // Whether the dialog opened.
    bool clickStart(const std::function<void(IntervalDialog&)>& answer)
    {
        test::DialogAnswers answers{dialog.get()};
        answers.then([&answer](QDialog& shown) { answer(static_cast<IntervalDialog&>(shown)); });
        test::toolButton(*window, names::kStartLoopButton).click();
        return answers.dropWaitingSteps() == 0;
    }
    static void clickOk(IntervalDialog& d) { QTest::mouseClick(d.findChild<QPushButton*>("Button1"), Qt::LeftButton); }
    static void clickCancel(IntervalDialog& d)
    {
        QTest::mouseClick(d.findChild<QPushButton*>("Button2"), Qt::LeftButton);
    }
    static std::function<void(IntervalDialog&)> okWith(int minutes)
    {
        return [minutes](IntervalDialog& d) {
            d.findChild<QSpinBox*>("SpinEdit1")->setValue(minutes);
            clickOk(d);
        };
    }

    void expectIdle(const char* what)
    {
        EXPECT_FALSE(startCheck().isChecked()) << what;
        EXPECT_TRUE(startCheck().isEnabled()) << what;
        EXPECT_EQ(startCheck().text(), "Start Chk") << what;
        EXPECT_FALSE(stopCheck().isEnabled()) << what;
        EXPECT_FALSE(loopTimer().isActive()) << what;
        EXPECT_FALSE(countdownTimer().isActive()) << what;
        EXPECT_EQ(window->statusText(StatusPanel::Countdown), "") << what;
    }

    test::TempFolder folder;
    SettingsStore settings{folder.file("config/settings.reg")};
    test::ManualClock clock{test::localTime(2026, 12, 15, 9, 30)};
    std::vector<ShownBox> boxes;
    std::vector<QString> notices; // desktop notifications
    FakePage page;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<IntervalDialog> dialog;
    std::unique_ptr<CheckCommands> commands;
};

// --- the page-load trigger and "Run" ----------------------------------------------------

TEST_F(CheckCommandsTest, ALoadedInboxIsCheckedOnlyWhileTheLoopIsOn)
{
    struct Case {
        const char* what;
        std::string url;
        bool loopOn;
        std::vector<std::string> clicks;
        bool checked;       // the pass ran: log, count, panes
        bool loopLeftAlone; // Timer1 and "Start Chk" as they were
    };
    const Case cases[] = {
        {"inbox, loop on", kInbox, true, {"folderviewmsg0checkbox", "folderviewmsg3checkbox", "deletetop"}, true, true},
        {"another page, loop on", "http://mail.example/ym/Compose", true, {}, false, true},
        {"inbox, loop off", kInbox, false, {}, false, false},
    };
    for (const auto& c : cases) {
        page.url = c.url;
        page.clicks.clear();
        std::remove(folder.file("log.txt").c_str());
        settings.remove("Software\\Quellix", "12/15/2026");
        window->showDayCounts();
        window->sendersPane().clear();
        window->titlesPane().clear();
        window->sendersPane().appendCaption("from before");
        window->titlesPane().appendCaption("from before");
        startCheck().setChecked(c.loopOn);
        startCheck().setIcon(pictureIcon(Picture::Run));
        loopTimer().start(60000);

        emit window->browser().documentComplete(QString::fromStdString(c.url));
        settle();

        EXPECT_EQ(page.clicks, c.clicks) << c.what;
        if (c.checked) {
            EXPECT_EQ(paneRows(), (Rows{{"Carl", "holiday photos"}, {"Dana", "budget"}})) << c.what;
            EXPECT_EQ(logText(), "Spam[12/15/2026]: Eve->cheap pills ||| Rule: spam_list=cheap partial match\r\n"
                                 "NoSp[12/15/2026]: Ann Lee->lunch ||| Rule: Friends_list=Ann Lee perfect match\r\n"
                                 "Spam[12/15/2026]: Bob->free pills ||| Rule: spam_list=pills partial match\r\n")
                << c.what;
            EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 2") << c.what;
        } else {
            EXPECT_EQ(paneRows(), (Rows{{"from before", "from before"}})) << c.what;
            EXPECT_EQ(logText(), "") << c.what;
            EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 0") << c.what;
        }
        EXPECT_EQ(loopTimer().isActive(), c.loopLeftAlone) << c.what;
        EXPECT_EQ(startCheck().isChecked(), c.loopOn && c.loopLeftAlone) << c.what;
        EXPECT_EQ(iconImage(startCheck().icon()) == iconImage(pictureIcon(Picture::LoopStart)), !c.loopLeftAlone)
            << c.what;
        EXPECT_THAT(boxes, IsEmpty()) << c.what;
    }
}

TEST_F(CheckCommandsTest, RunChecksTheInboxAndRefusesOtherPages)
{
    window->sendersPane().headerItem()->setText(0, "Contacts");
    test::toolButton(*window, names::kRunButton).click();
    EXPECT_THAT(page.clicks, ElementsAre("folderviewmsg0checkbox", "folderviewmsg3checkbox", "deletetop"));
    EXPECT_EQ(sendersCaption(), kSendersCaption);
    EXPECT_EQ(paneRows(), (Rows{{"Carl", "holiday photos"}, {"Dana", "budget"}}));
    // As "Run" judges, a later partial match names the rule.
    EXPECT_NE(logText().find("Eve->cheap pills ||| Rule: spam_list=pills partial match"), std::string::npos)
        << logText();
    EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 2");
    EXPECT_THAT(boxes, IsEmpty());

    // Another page: only the message; panes, caption and log stay as they are.
    window->sendersPane().headerItem()->setText(0, "Contacts");
    page.url = "http://mail.example/ym/Addresses";
    page.clicks.clear();
    const std::string logBefore = logText();
    test::toolButton(*window, names::kRunButton).click();
    EXPECT_THAT(page.clicks, IsEmpty());
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, kNotInbox);
    EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(sendersCaption(), "Contacts");
    EXPECT_EQ(paneRows(), (Rows{{"Carl", "holiday photos"}, {"Dana", "budget"}}));
    EXPECT_EQ(logText(), logBefore);

    // No HTML document: the error box.
    boxes.clear();
    page.url.reset();
    test::toolButton(*window, names::kRunButton).click();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, "It's not html document.");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
}

TEST_F(CheckCommandsTest, WhatACheckCouldNotDoIsShownOnceAfterIt)
{
    page.missing = {"folderviewmsg3checkbox"};
    startCheck().setChecked(true);
    emit window->browser().documentComplete(QString::fromStdString(kInbox));
    settle();
    EXPECT_THAT(page.clicks, ElementsAre("folderviewmsg0checkbox", "folderviewmsg3checkbox", "deletetop"));
    EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 1");
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].text, "The page has no element \"folderviewmsg3checkbox\": that spam message was logged "
                             "but not ticked, counted or deleted.");

    // The same from "Run", where the page is the inbox: no message about the page.
    boxes.clear();
    page.failing = {"folderviewmsg0checkbox"};
    test::toolButton(*window, names::kRunButton).click();
    EXPECT_THAT(boxTexts(), ElementsAre("Ticking the spam failed (The browser did not answer in time): nothing "
                                        "was counted as deleted."));
}

// --- a list that failed to load --------------------------------------------------------

// Without the friends list a check would delete a friend's mail. The user's presses are told
// each time; the check of a loaded inbox once, as the loop keeps loading it; the loop keeps
// its state.
TEST_F(CheckCommandsTest, NoCheckRunsWhileAListFailedToLoadAtStart)
{
    ASSERT_EQ(::mkdir(folder.file("friends.dat").c_str(), 0700), 0);
    start();
    const QString refusal = QString::fromStdString(
        "No check was made, because the rule file \"" + folder.file("friends.dat") +
        "\" could not be read at start: checking without that list could delete wanted mail. Make the file "
        "readable and start Quellix again.");

    for (int press = 0; press < 2; ++press) {
        boxes.clear();
        test::toolButton(*window, names::kRunButton).click();
        EXPECT_THAT(boxTexts(), ElementsAre(refusal)) << "Run";
        boxes.clear();
        EXPECT_FALSE(clickStart(clickOk)) << "the interval dialog opened";
        EXPECT_THAT(boxTexts(), ElementsAre(refusal)) << "Start Chk";
        expectIdle("Start Chk refused");
    }

    // The loop on (as it cannot be started here, set by hand) and the inbox loading again
    // and again.
    boxes.clear();
    startCheck().setChecked(true);
    loopTimer().start(60000);
    for (int load = 0; load < 3; ++load) {
        emit window->browser().documentComplete(QString::fromStdString(kInbox));
        settle();
    }
    EXPECT_THAT(boxTexts(), ElementsAre(refusal));
    EXPECT_TRUE(startCheck().isChecked());
    EXPECT_TRUE(loopTimer().isActive());

    EXPECT_THAT(page.clicks, IsEmpty());
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 0");
    EXPECT_THAT(paneRows(), IsEmpty());
}

// --- starting and stopping the loop -----------------------------------------------------

TEST_F(CheckCommandsTest, StartRefusesOutsideTheInboxAndWithoutSpamTitles)
{
    struct Case {
        const char* what;
        std::string url;
        bool spamTitles;
        QString message;
    };
    const Case cases[] = {
        {"inbox, empty spam list", kInbox, false, "You should add some spam titles before start process !"},
        {"another page, empty spam list", "http://mail.example/ym/Compose", false, kNotInbox},
        {"another page, spam titles", "http://mail.example/ym/Compose", true, kNotInbox},
    };
    RuleBook& book = window->ruleBook();
    const RuleList spamTitles = book[RuleListId::Spam];
    for (const auto& c : cases) {
        boxes.clear();
        page.url = c.url;
        std::vector<std::size_t> allRows(book[RuleListId::Spam].size());
        std::iota(allRows.begin(), allRows.end(), std::size_t{0});
        book.remove(RuleListId::Spam, allRows);
        if (c.spamTitles)
            book.append(RuleListId::Spam, spamTitles);
        startCheck().setIcon(pictureIcon(Picture::Run));

        EXPECT_FALSE(clickStart(clickOk)) << c.what;

        EXPECT_THAT(boxTexts(), ElementsAre(c.message)) << c.what;
        expectIdle(c.what);
        if (c.message == kNotInbox) {
            EXPECT_TRUE(iconImage(startCheck().icon()) == iconImage(pictureIcon(Picture::LoopStart))) << c.what;
        }
    }

    // No HTML document: the first test that asks fails, and the button keeps what the click
    // gave it.
    boxes.clear();
    page.url.reset();
    EXPECT_FALSE(clickStart(clickOk));
    EXPECT_THAT(boxTexts(), ElementsAre("It's not html document."));
    EXPECT_TRUE(startCheck().isChecked());
    EXPECT_FALSE(loopTimer().isActive());
}

TEST_F(CheckCommandsTest, OnlyOkInTheDialogStartsTheLoop)
{
    window->sendersPane().headerItem()->setText(0, "Contacts");
    EXPECT_TRUE(clickStart(clickCancel));
    expectIdle("CANCEL");
    EXPECT_TRUE(clickStart([](IntervalDialog& d) { d.close(); }));
    expectIdle("close box");
    EXPECT_EQ(sendersCaption(), "Contacts");
    EXPECT_THAT(page.clicks, IsEmpty());

    EXPECT_TRUE(clickStart(clickOk));
    EXPECT_TRUE(startCheck().isChecked());
    EXPECT_FALSE(startCheck().isEnabled());
    EXPECT_TRUE(stopCheck().isEnabled());
    EXPECT_TRUE(loopTimer().isActive());
    EXPECT_EQ(loopTimer().interval(), 100);
    EXPECT_FALSE(countdownTimer().isActive());
    EXPECT_EQ(window->statusText(StatusPanel::Countdown), "");
    EXPECT_EQ(sendersCaption(), kSendersCaption);
    EXPECT_THAT(boxes, IsEmpty());

    test::toolButton(*window, names::kStopLoopButton).click();
    expectIdle("Stop Chk");
}

TEST_F(CheckCommandsTest, TheLoopPressesCheckMailAndCountsDownToTheNextPress)
{
    ASSERT_TRUE(clickStart(okWith(15)));

    // Busy, no button, a failed press: tried again at the next tick, no countdown.
    page.busy = true;
    commands->onLoopTick();
    EXPECT_THAT(page.clicks, IsEmpty());
    page.busy = false;
    for (auto* refusal : {&page.missing, &page.failing}) {
        refusal->insert("checkmailbutton");
        commands->onLoopTick();
        refusal->clear();
        EXPECT_EQ(loopTimer().interval(), 100);
        EXPECT_FALSE(countdownTimer().isActive());
    }
    EXPECT_THAT(page.clicks, ElementsAre("checkmailbutton", "checkmailbutton"));

    // The press: the next one in N minutes, the countdown from N x 60 seconds.
    page.clicks.clear();
    commands->onLoopTick();
    EXPECT_THAT(page.clicks, ElementsAre("checkmailbutton"));
    EXPECT_TRUE(loopTimer().isActive());
    EXPECT_EQ(loopTimer().interval(), 15 * 60000);
    EXPECT_TRUE(countdownTimer().isActive());
    EXPECT_EQ(countdownTimer().interval(), 1000);
    commands->onCountdownTick();
    EXPECT_EQ(window->statusText(StatusPanel::Countdown), "Time left till next check: 0 hours 15 minutes 0 seconds.");
    commands->onCountdownTick();
    EXPECT_EQ(window->statusText(StatusPanel::Countdown), "Time left till next check: 0 hours 14 minutes 59 seconds.");
    // The next press, once the inbox it brought (here without spam) has been checked, starts
    // the count again.
    page.text.clear();
    emit window->browser().documentComplete(QString::fromStdString(kInbox));
    settle();
    commands->onLoopTick();
    commands->onCountdownTick();
    EXPECT_EQ(window->statusText(StatusPanel::Countdown), "Time left till next check: 0 hours 15 minutes 0 seconds.");
    EXPECT_TRUE(startCheck().isChecked());
    EXPECT_FALSE(startCheck().isEnabled());

    // "Stop Chk" during the countdown empties the panel at once; pressed again with the loop
    // off it changes nothing.
    test::toolButton(*window, names::kStopLoopButton).click();
    expectIdle("stopped");
    window->setStatusText(StatusPanel::Countdown, "unrelated");
    commands->stopLoop();
    EXPECT_EQ(window->statusText(StatusPanel::Countdown), "unrelated");
    EXPECT_FALSE(startCheck().isChecked());
    EXPECT_THAT(boxes, IsEmpty());
}

// The tray icon and the status bar follow a real loop on a page without the check-mail button
// (the user signed out): told once, not at every tick, and again only after a press worked.
TEST_F(CheckCommandsTest, AStuckLoopIsToldOnceInTheTrayAndTheStatusBar)
{
    const QString noButton = "The loop cannot press \"Check Mail\": the page has no check-mail button. Are you "
                             "signed in to the inbox?";
    // One minute of the loop lasts 600 ms here.
    commands.reset();
    commands = std::make_unique<CheckCommands>(*window, *dialog, 600, &page);
    const QSystemTrayIcon& tray = *window->findChild<QSystemTrayIcon*>(names::kTrayIcon);
    const auto troublePanel = [this] { return window->findChild<QLabel*>("LoopTroublePanel")->text(); };
    EXPECT_EQ(tray.toolTip(), "Quellix — loop off");

    page.missing.insert("checkmailbutton");
    ASSERT_TRUE(clickStart(okWith(1)));
    ASSERT_TRUE(runUntil([&] { return page.clicks.size() >= 5; }));
    EXPECT_THAT(notices, ElementsAre(noButton));
    EXPECT_EQ(troublePanel(), noButton);
    EXPECT_EQ(window->statusText(StatusPanel::Countdown), ""); // the countdown's panel is left to the countdown
    EXPECT_EQ(tray.toolTip(), "Quellix — loop on");

    // Signed in again: the press works, and the inbox it brings is checked.
    page.missing.clear();
    page.clicks.clear();
    ASSERT_TRUE(runUntil([&] { return !page.clicks.empty(); }));
    EXPECT_EQ(troublePanel(), "");
    emit window->browser().documentComplete(QString::fromStdString(kInbox));
    settle();
    EXPECT_EQ(tray.toolTip(), "Quellix — loop on; last check 09:30: 2 spam deleted");

    // Signed out again: the next press that finds no button is told once more.
    clock.set(test::localTime(2026, 12, 15, 9, 45));
    page.text.clear();
    page.missing.insert("checkmailbutton");
    emit window->browser().documentComplete(QString::fromStdString(kInbox)); // the load the delete brought
    settle();
    EXPECT_EQ(tray.toolTip(), "Quellix — loop on; last check 09:45: 0 spam deleted");
    page.clicks.clear();
    ASSERT_TRUE(runUntil([&] { return page.clicks.size() >= 3; }, 10s));
    EXPECT_THAT(notices, ElementsAre(noButton, noButton));
    EXPECT_EQ(troublePanel(), noButton);

    test::toolButton(*window, names::kStopLoopButton).click();
    EXPECT_EQ(tray.toolTip(), "Quellix — loop off; last check 09:45: 0 spam deleted");
    EXPECT_EQ(troublePanel(), "");
    EXPECT_THAT(boxes, IsEmpty());
}

// The engine starts the load a press brings a moment after the click, and reports it a moment
// after it ends; a press of the loop in between would replace the page that the check deletes
// from or reads.
TEST_F(CheckCommandsTest, ThePressWaitsUntilTheLoadOfTheLastPressHasBeenChecked)
{
    ASSERT_TRUE(clickStart(okWith(1)));
    const std::vector<std::string> press{"checkmailbutton"};
    commands->onLoopTick();
    EXPECT_EQ(page.clicks, press);
    commands->onLoopTick(); // the inbox it brings has not been checked yet
    EXPECT_EQ(page.clicks, press);

    // The check of that inbox deletes its spam: the load the delete press brings is awaited
    // in turn.
    page.clicks.clear();
    emit window->browser().documentComplete(QString::fromStdString(kInbox));
    settle();
    EXPECT_THAT(page.clicks, ElementsAre("folderviewmsg0checkbox", "folderviewmsg3checkbox", "deletetop"));
    page.clicks.clear();
    commands->onLoopTick();
    EXPECT_THAT(page.clicks, IsEmpty());

    // Checked and nothing left to delete: the next tick presses.
    page.text.clear();
    emit window->browser().documentComplete(QString::fromStdString(kInbox));
    settle();
    commands->onLoopTick();
    EXPECT_EQ(page.clicks, press);

    // A press the page ignores, bringing no load, holds the loop up for a while only.
    page.clicks.clear();
    EXPECT_TRUE(runUntil(
        [&] {
            commands->onLoopTick();
            return !page.clicks.empty();
        },
        15s));
    EXPECT_EQ(page.clicks, press);

    // A press that found no button, or failed, awaits nothing.
    for (auto* refusal : {&page.missing, &page.failing}) {
        emit window->browser().documentComplete(QString::fromStdString(kInbox));
        settle();
        page.clicks.clear();
        refusal->insert("checkmailbutton");
        commands->onLoopTick();
        refusal->clear();
        commands->onLoopTick();
        EXPECT_EQ(page.clicks, (std::vector<std::string>{"checkmailbutton", "checkmailbutton"}));
    }

    // "Refresh" presses the same button, and its load is awaited the same way.
    emit window->browser().documentComplete(QString::fromStdString(kInbox));
    settle();
    page.clicks.clear();
    test::toolButton(*window, names::kRefreshButton).click();
    commands->onLoopTick();
    EXPECT_EQ(page.clicks, press);
    EXPECT_THAT(boxes, IsEmpty());
}

TEST_F(CheckCommandsTest, TheTickThatReachesZeroEmptiesThePanelAndStopsTheCount)
{
    ASSERT_TRUE(clickStart(okWith(1)));
    commands->onLoopTick();
    EXPECT_EQ(loopTimer().interval(), 60000);
    for (int i = 0; i < 59; ++i)
        commands->onCountdownTick();
    EXPECT_EQ(window->statusText(StatusPanel::Countdown), "Time left till next check: 0 hours 0 minutes 2 seconds.");
    EXPECT_TRUE(countdownTimer().isActive());
    commands->onCountdownTick();
    EXPECT_EQ(window->statusText(StatusPanel::Countdown), "");
    EXPECT_FALSE(countdownTimer().isActive());
    EXPECT_TRUE(loopTimer().isActive()); // the loop goes on
}

TEST_F(CheckCommandsTest, TicksWaitForTheWorkInHandAndAreNotDoubled)
{
    ASSERT_TRUE(clickStart(clickOk)); // the first tick in 100 ms
    {
        const browser::OperationGate::Hold hold(window->gate());
        runFor(350ms); // several ticks come and wait
        EXPECT_THAT(page.clicks, IsEmpty());
    }
    ASSERT_TRUE(runUntil([this] { return !page.clicks.empty(); }));
    runFor(100ms);
    EXPECT_THAT(page.clicks, ElementsAre("checkmailbutton"));
    EXPECT_EQ(loopTimer().interval(), 15 * 60000);

    // A tick that waits while the loop is stopped is dropped.
    test::toolButton(*window, names::kStopLoopButton).click();
    ASSERT_TRUE(clickStart(clickOk));
    page.clicks.clear();
    {
        const browser::OperationGate::Hold hold(window->gate());
        runFor(250ms);
        test::toolButton(*window, names::kStopLoopButton).click();
    }
    runFor(200ms);
    EXPECT_THAT(page.clicks, IsEmpty());
    expectIdle("stopped while a tick waited");
}

TEST_F(CheckCommandsTest, RefreshPressesCheckMailOnceAndSaysNothing)
{
    for (const char* refusal : {"", "missing", "failing"}) {
        page.clicks.clear();
        page.missing.clear();
        page.failing.clear();
        if (std::string(refusal) == "missing")
            page.missing.insert("checkmailbutton");
        if (std::string(refusal) == "failing")
            page.failing.insert("checkmailbutton");
        page.busy = true; // no busy test
        test::toolButton(*window, names::kRefreshButton).click();
        EXPECT_THAT(page.clicks, ElementsAre("checkmailbutton")) << refusal;
    }
    EXPECT_THAT(boxes, IsEmpty());
    expectIdle("refresh");
}

// --- on the real engine -----------------------------------------------------------------

// A message row of a page that records every click on its elements, in order, in #clicks.
std::string recordingRow(int n, const std::string& sender, const std::string& title)
{
    const std::string id = "folderviewmsg" + std::to_string(n);
    return "<tr class=msgnew><td class=c><input type=checkbox id=" + id + "checkbox onclick=record(this)></td><td>" +
           sender + "</td><td class=s><a id=" + id + " href=#" + id + ">" + title + "</a></td></tr>";
}

TEST(CheckCommandsOnTheEngine, ALoadedInboxWithFramesIsCheckedOnce)
{
    std::vector<ShownBox> boxes;
    setMessageBoxInterceptor([&boxes](const ShownBox& box) { boxes.push_back(box); });
    test::TempFolder folder;
    SettingsStore settings(folder.file("config/settings.reg"));
    MainWindowSetup setup;
    setup.programFolder = folder.path();
    setup.settings = &settings;
    setup.autostart = Autostart(folder.file("autostart"));
    const test::ManualClock clock(test::localTime(2026, 12, 15, 9, 30));
    setup.clock = clock.clock();
    MainWindow window(std::move(setup));
    IntervalDialog dialog(settings);
    const CheckCommands commands(window, dialog);
    window.ruleBook().append(RuleListId::Spam, {{"cheap", false}});
    boxes.clear(); // no start page here

    // The inbox holds a frame that is an inbox page too; only the page's own load counts.
    const std::string rows = recordingRow(0, "Eve", "Cheap pills") + recordingRow(1, "Carl", "Holiday photos");
    test::writeFileBytes(folder.file("inbox-frame.html"), "<table>" + rows + "</table>");
    test::writeFileBytes(folder.file("inbox.html"),
                         "<script>function record(e) { document.getElementById('clicks').textContent += e.id + ' '; }"
                         "</script><div id=clicks></div><input type=button id=deletetop onclick=record(this)>"
                         "<table>" +
                             rows + "</table><iframe src=inbox-frame.html></iframe>");
    const test::PageLoads pages(window.browser());
    test::toolButton(window, names::kStartLoopButton).defaultAction()->setChecked(true);
    const QUrl inbox = QUrl::fromLocalFile(QString::fromStdString(folder.file("inbox.html")));
    window.browser().navigate(inbox.toString().toStdString());

    ASSERT_TRUE(runUntil([&] {
        return pages.count() > 0 && window.statusText(StatusPanel::DayCount) == "Current day: 1";
    }));
    runFor(1s); // the frame loads too; any check it started would show by now
    EXPECT_EQ(pages.count(), 1U);
    EXPECT_EQ(test::readFileBytes(folder.file("log.txt")),
              "Spam[12/15/2026]: Eve->cheap pills ||| Rule: spam_list=cheap partial match\r\n");
    EXPECT_EQ(window.statusText(StatusPanel::DayCount), "Current day: 1");
    EXPECT_THAT(window.titlesPane().captions(), ElementsAre("holiday photos"));
    EXPECT_NE(window.browser().documentText().find("folderviewmsg0checkbox deletetop "), std::string::npos);
    EXPECT_THAT(boxes, IsEmpty());
    setMessageBoxInterceptor({});
}

} // namespace
} // namespace quellix::ui
