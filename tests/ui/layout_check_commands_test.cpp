// SPDX-License-Identifier: GPL-3.0-or-later
// The check commands and the loop on the real main window, on pages that one of the window's
// site layouts reads: pages the test plays, answering as the browser answers such reads.
#include "ui/check_commands.h"

#include "browser/web_browser.h"
#include "checking/test_clock.h"
#include "support/browser_host_stub.h"
#include "support/dialog_answers.h"
#include "support/event_loop.h"
#include "support/file_bytes.h"
#include "support/inbox_page_text.h"
#include "support/main_window_readers.h"
#include "support/temp_folder.h"
#include "support/window_controls.h"
#include "ui/check_result_panel.h"
#include "ui/desktop_notices.h"
#include "ui/interval_dialog.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/object_names.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quellix::ui {
namespace {

namespace names = object_names;

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using State = browser::LayoutPageRead::State;
using Rows = test::PaneRows;

// The address of the layout's inbox says nothing of an inbox: only the layout knows it.
const std::string kWebmail = "https://webmail.example/?_task=mail";
// The desktop notice and the trouble panel are both compared with this one text, so the two must
// keep the same wording.
const QString kSignedOut = "The webmail asks you to sign in again: the loop cannot check the inbox until you do.";

// Runs the event loop for a short while, so that a check which a browser signal sets off later
// than the emit is over before the test looks at the results. It also gives an unwanted check the
// time to show up where a test expects none.
void settle()
{
    test::runFor(50ms);
}

// A webmail page as the second of the window's layouts reads it. The selection takes the
// requested rows that the page shows (all selected unless `unselectable` names one) and, once
// delete is pressed, removes them from the list; on a layout that names the notices of a
// delete's outcome, the site tells `told`.
class LayoutPage : public test::BrowserHostStub {
public:
    State state = State::Inbox;
    // An index into the layouts passed to makeWindow: 1 is the second of them, "webmail".
    std::size_t layout = 1;
    bool listBusy = false;
    std::vector<mailpage::LayoutRow> rows;
    std::optional<std::string> classicText; // the text a classic read gets
    checking::DeleteOutcome told = checking::DeleteOutcome::Confirmed;

    std::vector<std::string> events; // "select a,b", "click SELECTOR", "click id ID", "read"
    std::vector<std::string> logWhenSelected;

    // Answers from the public fields as they are at the time of the call, so a test changes the
    // page by assigning them before it runs a command.
    browser::LayoutPageRead readThroughLayouts(std::span<const mailpage::SiteLayout> layouts) override
    {
        // The number of layouts is part of the event, so "read 2" also proves that the window
        // passed on both of its layouts.
        events.push_back("read " + std::to_string(layouts.size()));
        browser::LayoutPageRead read;
        read.state = state;
        read.layout = layout;
        read.listBusy = listBusy;
        read.rows = rows;
        read.url = kWebmail;
        return read;
    }
    std::string documentText() override { return classicText.value_or(""); }
    std::string documentUrl() override { return kWebmail; }
    bool clickFirstMatch(std::string_view selector) override
    {
        // The click is recorded before the state is looked at, so even a press that fails on a
        // signed-out page shows up in `events`.
        events.push_back("click " + std::string(selector));
        return state == State::Inbox;
    }
    bool clickElementById(std::string_view id) override
    {
        events.push_back("click id " + std::string(id));
        // This page has no element to click by id; the event still records that a command tried.
        return false;
    }
    // Reports one state for each request, in the order of the requests, and presses delete only if
    // none is missing. Asked for a and x on a page without x, it reports Selected and Missing,
    // leaves `pressed` false and keeps row a in the list.
    checking::RowSelectReport selectRowsAndPress(const mailpage::SiteLayout& site,
                                                 std::span<const checking::RowSelectRequest> requests) override
    {
        std::string asked;
        for (const checking::RowSelectRequest& request : requests)
            asked += (asked.empty() ? "" : ",") + request.identity;
        events.push_back("select " + asked + " in " + site.name);
        checking::RowSelectReport report;
        for (const checking::RowSelectRequest& request : requests) {
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const mailpage::LayoutRow& shown) {
                return shown.identity == request.identity;
            });
            report.states.push_back(row == rows.end() ? checking::RowSelectState::Missing
                                                      : checking::RowSelectState::Selected);
        }
        // all_of is true for an empty range, so a call without requests counts as pressed and
        // removes nothing.
        report.pressed = std::all_of(report.states.begin(), report.states.end(), [](checking::RowSelectState s) {
            return s == checking::RowSelectState::Selected;
        });
        if (report.pressed) {
            for (const checking::RowSelectRequest& request : requests) {
                report.removed.push_back(request.identity);
                std::erase_if(rows,
                              [&](const mailpage::LayoutRow& shown) { return shown.identity == request.identity; });
            }
            // The rows are already gone from the list here, even when `told` is Refused. That lets
            // a test see whether the day count follows the outcome the site told or merely the
            // rows that vanished.
            if (site.tellsDeleteOutcome())
                report.deleteOutcome = told;
        }
        return report;
    }
};

// Builds a layout with just the fields these tests need. The two notice selectors are set only
// with `tellsOutcome`; without them the stub leaves the outcome out of its report.
mailpage::SiteLayout siteLayout(const std::string& name, const std::string& checkMail, bool tellsOutcome = false)
{
    mailpage::SiteLayout layout;
    layout.name = name;
    layout.caption = name + " webmail";
    layout.checkMailControl = checkMail;
    layout.changesInPlace = true;
    if (tellsOutcome) {
        layout.deleteConfirmed = "#notices .done";
        layout.deleteRefused = "#notices .error";
    }
    return layout;
}

// Two spam rows (a and d), a friend's (b), an unknown one (c).
const std::vector<mailpage::LayoutRow> kRows = {
    {"a", "cheap pills", "Eve", "eve@example.org"},
    {"b", "lunch", "Ann Lee", "ann@example.org"},
    {"c", "holiday photos", "Carl", ""},
    {"d", "free pills", "Bob", ""},
};

// Puts a real main window and its check commands on top of the stubbed page. Tests press the
// window's buttons, call onLoopTick or emit the browser's signals, and then compare the page's
// events, the log file, the panels and the collected boxes and notices. The clock is set by hand,
// so the dates in the log are known.
class LayoutCheckCommandsTest : public ::testing::Test {
protected:
    LayoutCheckCommandsTest()
    {
        setMessageBoxInterceptor([this](const ShownBox& box) { boxes.push_back(box); });
        setDesktopNoticeInterceptor([this](const QString& text) { notices.push_back(text); });
        // The order matters: the page reports layout 1, so "webmail" has to come second, and a
        // press of "#other-refresh" would show that the wrong layout was used.
        makeWindow({siteLayout("other", "#other-refresh"), siteLayout("webmail", "a.checkmail")});
    }
    ~LayoutCheckCommandsTest() override
    {
        // Both interceptors hold a pointer to this fixture, so they are removed before the vectors
        // they fill are destroyed.
        setDesktopNoticeInterceptor({});
        setMessageBoxInterceptor({});
    }

    // The window, knowing `layouts`, its commands working the test's page.
    void makeWindow(std::vector<mailpage::SiteLayout> layouts)
    {
        // The commands work on the window and the dialog that are replaced below, so they have to
        // go first when a test calls this a second time.
        commands.reset();
        MainWindowSetup setup;
        setup.programFolder = folder.path();
        setup.settings = &settings;
        setup.autostart = Autostart(folder.file("autostart"));
        setup.clock = clock.clock();
        setup.siteLayouts = std::move(layouts);
        window = std::make_unique<MainWindow>(std::move(setup));
        boxes.clear(); // no start page here
        dialog = std::make_unique<IntervalDialog>(settings);
        commands = std::make_unique<CheckCommands>(*window, *dialog, checking::kMillisecondsPerMinute, &page);
        // "cheap pills" matches both spam rules, and the log is expected to name "pills", the one
        // added later. The flag decides how a text is compared: the log calls a rule added with
        // false a partial match and one added with true a perfect match.
        window->ruleBook().append(RuleListId::Spam, {{"cheap", false}});
        window->ruleBook().append(RuleListId::Spam, {{"pills", false}});
        window->ruleBook().append(RuleListId::Friends, {{"Ann Lee", true}});
        page.rows = kRows;
    }

    std::string logText() const { return test::readFileBytes(folder.file("log.txt")); }
    QString resultPanel() const { return window->findChild<QLabel*>("CheckResultPanel")->text(); }
    QString troublePanel() const { return window->findChild<QLabel*>("LoopTroublePanel")->text(); }
    QAction& startCheck() { return *test::toolButton(*window, names::kStartLoopButton).defaultAction(); }
    void startLoop()
    {
        // The answer is queued before the click, because the click opens the interval dialog
        // modally and returns only when that has closed.
        test::DialogAnswers answers{dialog.get()};
        answers.then([](QDialog& shown) {
            QTest::mouseClick(shown.findChild<QPushButton*>("Button1"), Qt::LeftButton);
        });
        test::toolButton(*window, names::kStartLoopButton).click();
        // A step still waiting means that no dialog came up to take it. A failed ASSERT leaves
        // only this helper, not the test that called it.
        ASSERT_EQ(answers.dropWaitingSteps(), 0U) << "the interval dialog did not open";
        ASSERT_TRUE(startCheck().isChecked());
    }

    test::TempFolder folder;
    SettingsStore settings{folder.file("config/settings.reg")};
    // This date is the 12/15/2026 that the expected log lines contain.
    test::ManualClock clock{test::localTime(2026, 12, 15, 9, 30)};
    std::vector<ShownBox> boxes;
    std::vector<QString> notices;
    LayoutPage page;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<IntervalDialog> dialog;
    // Declared last and so destroyed first, since it works on the window, the dialog and the page,
    // which have to outlive it.
    std::unique_ptr<CheckCommands> commands;
};

TEST_F(LayoutCheckCommandsTest, RunSelectsTheSpamRowsAndCountsWhatThePageRemoved)
{
    test::toolButton(*window, names::kRunButton).click();
    // The first read finds the rows to judge, the select asks for both spam rows in one call, and
    // the second read shows what the page has left.
    EXPECT_THAT(page.events, ElementsAre("read 2", "select a,d in webmail", "read 2"));
    // The log lines of a classic page's check.
    EXPECT_EQ(logText(), "Spam[12/15/2026]: Eve->cheap pills ||| Rule: spam_list=pills partial match\r\n"
                         "NoSp[12/15/2026]: Ann Lee->lunch ||| Rule: Friends_list=Ann Lee perfect match\r\n"
                         "Spam[12/15/2026]: Bob->free pills ||| Rule: spam_list=pills partial match\r\n");
    // Only the unknown sender's row is listed in the pane; the friend's row and the deleted ones
    // are not.
    EXPECT_EQ(test::paneRows(*window), (Rows{{"Carl", "holiday photos"}}));
    EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 2");
    // The friend's row is counted as read but has no number of its own: 4 read are 2 deleted, 1
    // unknown and 1 friend.
    EXPECT_EQ(resultPanel(), "Read 4, deleted 2, unknown 1");
    EXPECT_THAT(test::boxTexts(boxes), IsEmpty());

    // The rows gone, the page is read again: nothing more to delete.
    page.events.clear();
    test::toolButton(*window, names::kRunButton).click();
    EXPECT_THAT(page.events, ElementsAre("read 2", "read 2"));
    // Rows b and c are left, so 2 are read; the day count below stays at 2 because this run adds
    // nothing to it.
    EXPECT_EQ(resultPanel(), "Read 2, deleted 0, unknown 1");
    EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 2");
    EXPECT_THAT(test::boxTexts(boxes), IsEmpty());
}

TEST_F(LayoutCheckCommandsTest, ABusyListIsLeftForTheCheckItsSettlingBrings)
{
    startLoop();
    // Drops what starting the loop has recorded, so that the list below holds only the events of
    // the signal.
    page.events.clear();
    page.listBusy = true;
    emit window->browser().documentComplete(QString::fromStdString(kWebmail));
    settle();
    EXPECT_THAT(page.events, ElementsAre("read 2"));
    // A busy list must leave no trace: neither log lines nor a result, as the same rows are
    // checked again once the list has settled.
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(resultPanel(), "");

    // "Run" leaves it too.
    page.events.clear();
    test::toolButton(*window, names::kRunButton).click();
    EXPECT_THAT(page.events, ElementsAre("read 2", "read 2"));
    EXPECT_EQ(logText(), "");

    page.events.clear();
    page.listBusy = false;
    // The signal alone has to bring the check that was put off. Unlike "Run", this check does not
    // read the page again after its delete, so two events are expected.
    emit window->browser().listSettled(QString::fromStdString(kWebmail));
    settle();
    EXPECT_THAT(page.events, ElementsAre("read 2", "select a,d in webmail"));
    EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 2");
    EXPECT_EQ(resultPanel(), "Read 4, deleted 2, unknown 1");
    EXPECT_THAT(test::boxTexts(boxes), IsEmpty());
}

// The loop presses the layout's check-mail control, then waits for the list to settle before
// it presses again; "Refresh" presses the same.
TEST_F(LayoutCheckCommandsTest, TheLoopPressesCheckMailBySelectorAndWaitsForTheListToSettle)
{
    // With no spam on the page, starting the loop deletes nothing, so there is no changed list to
    // wait for and the first tick can press at once.
    page.rows = {{"c", "holiday photos", "Carl", ""}};
    startLoop();
    page.events.clear();
    commands->onLoopTick();
    EXPECT_THAT(page.events, ElementsAre("read 2", "click a.checkmail"));
    page.events.clear();
    commands->onLoopTick(); // the list it changes has not settled yet
    // A tick that waits does not even read the page.
    EXPECT_THAT(page.events, IsEmpty());

    page.rows = kRows; // new mail came
    emit window->browser().listSettled(QString::fromStdString(kWebmail));
    settle();
    EXPECT_THAT(page.events, ElementsAre("read 2", "select a,d in webmail"));
    page.events.clear();
    commands->onLoopTick(); // the delete changes the list again
    EXPECT_THAT(page.events, IsEmpty());
    emit window->browser().listSettled(QString::fromStdString(kWebmail));
    settle();
    commands->onLoopTick();
    // The events were last cleared before the waiting tick, so this list spans two steps: the
    // first read is the check after the list settled, which finds no spam, and the second read and
    // the click belong to the tick.
    EXPECT_THAT(page.events, ElementsAre("read 2", "read 2", "click a.checkmail"));

    // Ends the wait that the loop's last press began, so that the events checked below come from
    // the "Refresh" button alone.
    emit window->browser().listSettled(QString::fromStdString(kWebmail));
    settle();
    page.events.clear();
    test::toolButton(*window, names::kRefreshButton).click();
    EXPECT_THAT(page.events, ElementsAre("read 2", "click a.checkmail"));
    EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 2");
    EXPECT_THAT(notices, IsEmpty());
    EXPECT_THAT(test::boxTexts(boxes), IsEmpty());
}

// A site whose delete tells its outcome has told it by the time the check is done: the loop's
// next press waits for no page load, whatever the outcome was.
TEST_F(LayoutCheckCommandsTest, AfterADeleteWhoseOutcomeTheSiteToldTheLoopPressesAtItsNextTick)
{
    // Replaces the window made by the constructor with one whose second layout names the outcome
    // notices.
    makeWindow({siteLayout("other", "#other-refresh"), siteLayout("webmail", "a.checkmail", true)});
    for (const checking::DeleteOutcome told : {checking::DeleteOutcome::Confirmed, checking::DeleteOutcome::Refused}) {
        // The stub removes the rows for either outcome, so the second round needs them put back.
        page.rows = kRows;
        page.told = told;
        startLoop();
        emit window->browser().listSettled(QString::fromStdString(kWebmail));
        settle();
        page.events.clear();
        commands->onLoopTick();
        // In the test above, the tick after a delete did nothing until the list settled again;
        // here it presses straight away.
        EXPECT_THAT(page.events, ElementsAre("read 2", "click a.checkmail"));
        // The loop has to be off before the next round, since startLoop expects its click to open
        // the interval dialog and switch the loop on.
        test::toolButton(*window, names::kStopLoopButton).click(); // stop
    }
    // The confirmed round adds 2 and the refused one adds 0. The single box below comes from the
    // refused round.
    EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 2");
    EXPECT_THAT(test::boxTexts(boxes),
                ElementsAre("The site did not confirm the delete (it told of an error): nothing was counted as "
                            "deleted."));
}

TEST_F(LayoutCheckCommandsTest, ASignedOutPageIsToldOnceAndPressedNever)
{
    // The loop starts while the page still shows the inbox, so the sign-out happens under a
    // running loop.
    startLoop();
    page.state = State::SignedOut;
    page.events.clear();
    // Three ticks and three page loads give six occasions to tell of the trouble, and exactly one
    // notice is expected from them.
    for (int i = 0; i < 3; ++i) {
        commands->onLoopTick();
        emit window->browser().documentComplete(QString::fromStdString(kWebmail));
        settle();
    }
    EXPECT_EQ(std::count_if(page.events.begin(), page.events.end(),
                            [](const std::string& event) { return event.rfind("click", 0) == 0; }),
              0);
    EXPECT_THAT(notices, ElementsAre(kSignedOut));
    EXPECT_EQ(troublePanel(), kSignedOut);
    EXPECT_EQ(resultPanel(), "The webmail asks you to sign in again.");
    EXPECT_EQ(logText(), "");

    // Signed in again: the press works and the trouble is over; signing out again is told.
    page.state = State::Inbox;
    commands->onLoopTick();
    // The panel is checked without a settle(), so the tick itself has to clear the trouble.
    EXPECT_EQ(troublePanel(), "");
    page.state = State::SignedOut;
    emit window->browser().listSettled(QString::fromStdString(kWebmail));
    settle();
    // `notices` was not cleared, so the first entry is the earlier sign-out and the second is the
    // new one. The successful press in between is what allows the same text to be told again.
    EXPECT_THAT(notices, ElementsAre(kSignedOut, kSignedOut));
    EXPECT_THAT(test::boxTexts(boxes), IsEmpty());
}

// An inbox by its classic address that neither the classic scanners nor a layout can read.
TEST_F(LayoutCheckCommandsTest, AnInboxNoOneCanReadIsToldInTheStatusBar)
{
    page.state = State::Unrecognised;
    struct Case {
        const char* what;
        std::string text;
        QString panel;
    };
    // The first two texts both lack messages and differ in the check-mail button: with it the page
    // counts as an empty inbox, without it as one that cannot be read. In the third, Ann Lee is a
    // friend, so only Carl is unknown.
    const Case cases[] = {
        {"no message, no controls", "<BODY><DIV id=app></DIV></BODY>\r\n",
         "Quellix cannot read this page's messages: no layout for mail.example; see Help"},
        {"an empty classic inbox", "<BODY><INPUT id=checkmailbutton type=submit></BODY>\r\n",
         "Read 0, deleted 0, unknown 0"},
        {"a classic inbox", test::inboxPageText({{"Ann Lee", "Lunch"}, {"Carl", "Photos"}}),
         "Read 2, deleted 0, unknown 1"},
    };
    // Changes only the address; the page's text still comes from `classicText`, which is set anew
    // for each case.
    struct ClassicInbox : LayoutPage {
        std::string documentUrl() override { return "http://mail.example/ym/ShowFolder?box=Inbox"; }
    };
    ClassicInbox classic;
    classic.state = State::Unrecognised;
    // Without the reset, make_unique would build the new commands while the old ones were still
    // attached to the same window.
    commands.reset();
    commands = std::make_unique<CheckCommands>(*window, *dialog, checking::kMillisecondsPerMinute, &classic);
    for (const Case& c : cases) {
        classic.classicText = c.text;
        test::toolButton(*window, names::kRunButton).click();
        EXPECT_EQ(resultPanel(), c.panel) << c.what;
    }
    // The wording has no singular or plural forms, so a count of one reads like any other number.
    EXPECT_EQ(CheckResultPanel::countsText(1, 1, 1), "Read 1, deleted 1, unknown 1");
    EXPECT_THAT(test::boxTexts(boxes), IsEmpty());
}

} // namespace
} // namespace quellix::ui
