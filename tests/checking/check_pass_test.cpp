// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/check_pass.h"

#include "recorded_panes.h"
#include "support/browser_host_stub.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "test_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quellix::checking {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What happened, in order: clicks ("click cb0") and status refreshes ("status 1", with
// today's count at that moment).
using Events = std::vector<std::string>;

// A page that answers clicks: ids it does not have report false, ids in `failing` throw.
class FakePage : public test::BrowserHostStub {
public:
    // Keeps a reference, so the list of events must outlive the page; the fixture declares its
    // events before its browser for that reason.
    explicit FakePage(Events& events) : events_(events) {}

    // Both sets are looked up at the moment of a click, so a test can change them between two runs
    // against the same page.
    std::set<std::string> missing;
    std::set<std::string> failing;

    // Records the click before deciding how it ends. A missing or failing id therefore still
    // appears in the events, which lets a test tell a click that was tried and failed from one
    // that was not tried.
    bool clickElementById(std::string_view id) override
    {
        const std::string name(id);
        events_.push_back("click " + name);
        // Tested before the missing ids, so an id that stands in both sets throws.
        if (failing.count(name))
            throw browser::BrowserError("The browser did not answer in time");
        return missing.count(name) == 0;
    }

private:
    // The fixture's status callback writes to the same list, which gives clicks and status
    // refreshes one common order.
    Events& events_;
};

// One message as a test writes it. An empty sender leaves the row with a cell that the scan does
// not count as a sender.
struct Row {
    std::string sender;
    std::string title;
};

// An inbox page in the form the browser host gives it: one message row per entry, checkbox,
// sender cell and title anchor as the webmail writes them. A row without a sender has an
// empty cell instead.
std::string inboxPage(const std::vector<Row>& rows)
{
    std::string page = "<HEAD><TITLE>Inbox</TITLE></HEAD><BODY><TABLE><TBODY>";
    for (std::size_t n = 0; n < rows.size(); ++n) {
        // Rows are numbered from 0 in page order, and the anchor and its checkbox share the
        // number: the third row holds "folderviewmsg2" and "folderviewmsg2checkbox". The ids
        // expected in the tests rest on this.
        const std::string id = "folderviewmsg" + std::to_string(n);
        // The title is followed by a space inside the anchor. The expected logs and panes show it
        // without that space and in lower case, so "Cheap Watches" comes back as "cheap watches".
        page += "<TR class=msgnew><TD class=c><INPUT id=" + id + "checkbox type=checkbox></TD><TD>" + rows[n].sender +
                "</TD><TD class=s><A id=" + id + " href=\"/m?" + id + "\">" + rows[n].title + " </A></TD></TR>";
    }
    return page + "</TBODY></TABLE></BODY>\r\n";
}

// The flag beside each text says whether the rule must equal the whole text (true) or may merely
// be contained in it (false). "Ann Lee" thus has to be the complete sender, while "promo" also
// catches "promo-desk".
const RuleLists kLists{
    {{"cheap", false}, {"pills", false}}, // spam titles
    {{"minutes", false}},                 // not-spam titles
    {{"Ann Lee", true}},                  // friends
    {{"promo", false}},                   // not-friend senders
};

// Gives each test a log, settings, a day counter, a page and panes of its own. Within one test
// they are shared by all its runs, so log lines and counts add up unless the test resets them.
class CheckPassTest : public ::testing::Test {
protected:
    CheckPassOutcome run(const std::string& page, PartialMatch partialMatch = PartialMatch::EndsStage)
    {
        // The callback reads the counter when it is called, not when the parts are put together.
        // An event "status 2" therefore shows that the new count was stored before the status was
        // refreshed.
        CheckPassParts parts{browser, panes, log, counters,
                             [this] { events.push_back("status " + std::to_string(counters.today())); }};
        return runCheckPass(page, kLists, partialMatch, parts);
    }

    std::string logText() const { return test::readFileBytes(log.filePath()); }
    // Every log entry ends in a line break, so the number of '\n' bytes is the number of decisions
    // logged.
    std::size_t logLines() const
    {
        const std::string text = logText();
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    // The order of these members matters, as they are built from top to bottom: the folder comes
    // before the settings and the log that live in it, the settings and the clock before the
    // counters, and the events before the page that refers to them.
    test::TempFolder folder;
    // A clock set by hand keeps the day fixed. That day appears in the expected log lines and is
    // the name under which the settings hold the day's count.
    test::ManualClock clock{test::localTime(2026, 12, 15, 9, 30)};
    SettingsStore settings{folder.file("settings.reg")};
    DayCounters counters{settings, clock.clock()};
    SpamLog log{folder.path(), clock.clock()};
    Events events;
    FakePage browser{events};
    test::RecordedPanes panes;
};

// In the last case Eve's title is spam through "cheap" and promo-desk's message through its
// sender, while Ann's cheap title is saved by the friends list. These three go to the log; Carl
// and Dana match nothing and go to the panes instead. Boxes 0 and 3 are clicked, then the delete
// button, and the count becomes 2 before the status is refreshed.
TEST_F(CheckPassTest, TicksLogsCountsAndListsAsThePageDemands)
{
    struct Case {
        const char* what;
        std::vector<Row> rows;
        Events events;
        std::string log;
        std::vector<std::pair<std::string, std::string>> panes;
        // Also decides whether a press of the delete button is expected: the check below takes any
        // count above zero as pressed.
        std::uint64_t counted;
    };
    const Case cases[] = {
        {"no messages", {}, {}, "", {}, 0},
        {"all known and wanted",
         {{"Ann Lee", "lunch friday"}, {"Bob", "team minutes"}},
         {},
         "NoSp[12/15/2026]: Ann Lee->lunch friday ||| Rule: Friends_list=Ann Lee perfect match\r\n"
         "NoSp[12/15/2026]: Bob->team minutes ||| Rule: not_spam_list=minutes partial match\r\n",
         {},
         0},
        {"spam at 0 and 3, unknown between and after",
         {{"Eve", "Cheap Watches"},
          {"Carl", "Holiday photos"},
          {"Ann Lee", "cheap flights"},
          {"promo-desk", "Weekly news"},
          {"Dana", "Budget"}},
         {"click folderviewmsg0checkbox", "click folderviewmsg3checkbox", "click deletetop", "status 2"},
         "Spam[12/15/2026]: Eve->cheap watches ||| Rule: spam_list=cheap partial match\r\n"
         "NoSp[12/15/2026]: Ann Lee->cheap flights ||| Rule: Friends_list=Ann Lee perfect match\r\n"
         "Spam[12/15/2026]: promo-desk->weekly news ||| Rule: Not_Friend_list=promo partial match\r\n",
         {{"Carl", "holiday photos"}, {"Dana", "budget"}},
         2},
    };
    for (const auto& c : cases) {
        // The cases share the fixture, so the events, the log file and the day's count are cleared
        // first. Passes append to the log and add to the count, and leftovers would spoil the
        // exact comparisons below.
        events.clear();
        std::remove(log.filePath().c_str());
        settings.remove("Software\\Quellix", "12/15/2026");
        // Rows planted before the run show that a pass empties the panes even when it has nothing
        // to list, as in the first two cases.
        panes.rows = {{"left from", "an earlier pass"}};

        const CheckPassOutcome outcome = run(inboxPage(c.rows));

        EXPECT_EQ(events, c.events) << c.what;
        EXPECT_EQ(logText(), c.log) << c.what;
        EXPECT_EQ(panes.rows, c.panes) << c.what;
        EXPECT_EQ(counters.today(), c.counted) << c.what;
        EXPECT_EQ(outcome.deletePressed, c.counted > 0) << c.what;
        EXPECT_EQ(outcome.problemReport(log.filePath()), "") << c.what;
    }
}

TEST_F(CheckPassTest, ATitleWithoutASenderIsJudgedAndListedButNeverTicked)
{
    // Three anchors, one sender cell: the second and third titles have no sender, so no row
    // shows that their boxes belong to them.
    std::string page = inboxPage({{"Eve", "Lunch"}, {"", "cheap pills"}, {"", "Tuesday"}});
    // The only sender goes to the first title. The second title is judged with an empty sender,
    // which the log shows as nothing before the arrow; the third matches no rule and is listed
    // with an empty sender.
    CheckPassOutcome outcome = run(page);
    EXPECT_THAT(events, IsEmpty());
    EXPECT_EQ(logText(), "Spam[12/15/2026]: ->cheap pills ||| Rule: spam_list=cheap partial match\r\n");
    EXPECT_EQ(panes.rows, (std::vector<std::pair<std::string, std::string>>{{"Eve", "lunch"}, {"", "tuesday"}}));
    EXPECT_EQ(outcome.problemReport(log.filePath()),
              "The checkbox \"folderviewmsg1checkbox\" does not stand in the row of the title and sender "
              "judged: that spam message was logged but not ticked, counted or deleted.");

    // Senders beyond the last title are never looked at.
    events.clear();
    // One title now faces two senders. The extra sender "promo-two" would match the not-friend
    // rule "promo" if it were judged, so the single click and the count of 1 show that it is
    // passed over. The count starts at 0 here because the run before counted nothing.
    page = inboxPage({{"promo", "Hello"}});
    page.insert(page.find("</TBODY>"), "<TR class=msgold><TD>promo-two</TD></TR>");
    outcome = run(page);
    EXPECT_THAT(events, ElementsAre("click folderviewmsg0checkbox", "click deletetop", "status 1"));
    EXPECT_EQ(outcome.problemReport(log.filePath()), "");
}

// Titles and senders are paired by their position in two separate lists, so one title or sender
// too many or too few shifts the pairs after it. A box is ticked only where its row bears out the
// pair that was judged; otherwise the message is logged and its box named in the report.
TEST_F(CheckPassTest, TicksOnlyBoxesInRowsThatNameTheMessageJudged)
{
    // Rows as a hostile page may hold them; spam is "cheap", "pills" or a sender "promo".
    const std::string checkbox = "<TD class=c><INPUT id=folderviewmsg%checkbox type=checkbox></TD>";
    // Puts the row number in place of the '%' of the checkbox template, so that the box has the
    // same number as the anchor passed in the cells.
    const auto row = [&](int n, const std::string& cells) {
        std::string box = checkbox;
        box.replace(box.find('%'), 1, std::to_string(n));
        return "<TR class=msgnew>" + box + cells + "</TR>";
    };
    // The extra text lands inside the tag, right behind the id, which is how a case slips a
    // further attribute into the anchor.
    const auto anchor = [](int n, const std::string& extra, const std::string& title) {
        return "<TD><A id=folderviewmsg" + std::to_string(n) + extra + ">" + title + " </A></TD>";
    };
    struct Case {
        const char* what;
        std::string rows;
        Events events;
        std::string report;
    };
    const std::string consequenceOfOne = ": that spam message was logged but not ticked, counted or deleted.";
    const std::string consequenceOfMany = ": those spam messages were logged but not ticked, counted or deleted.";
    // In the third case the senders read are promo, Eve, Bob and Dan. They meet the titles Lunch,
    // Hi, Cheap, Pills and More pills, which makes messages 0, 2, 3 and 4 spam, all beside the
    // wrong row or without a sender; Hi with Eve matches nothing, so box 1 is not named. In the
    // last case the senders are Mum, promo and Eve, so Cheap is paired with promo and box 1 is
    // left alone.
    const Case cases[] = {
        {"a message id written in a title's text shifts nothing",
         row(0, "<TD>Eve</TD>" + anchor(0, "", "Cheap id=folderviewmsg now")) +
             row(1, "<TD>Mum</TD>" + anchor(1, "", "Lunch")) + row(2, "<TD>Bob</TD>" + anchor(2, "", "Pills")),
         {"click folderviewmsg0checkbox", "click folderviewmsg2checkbox", "click deletetop", "status 2"},
         ""},
        // The anchor's title attribute holds a second id, so the scan names Eve's title twice:
        // every title after it is paired with the next row's sender and box. Mum's box must
        // never be ticked for Eve's title, nor promo's for Mum's.
        {"a second id inside an anchor's tag",
         row(0, "<TD>Ann</TD>" + anchor(0, "", "Cheap a")) +
             row(1, "<TD>Eve</TD>" + anchor(1, " title=\"x id=folderviewmsg\"", "Cheap b")) +
             row(2, "<TD>Mum</TD>" + anchor(2, "", "Lunch")) + row(3, "<TD>promo</TD>" + anchor(3, "", "Hi")),
         {"click folderviewmsg0checkbox", "click deletetop", "status 1"},
         "The checkboxes \"folderviewmsg1checkbox\", \"folderviewmsg2checkbox\", \"folderviewmsg3checkbox\" do "
         "not stand in the rows of the titles and senders judged" +
             consequenceOfMany},
        // Mum's sender cell has an attribute, so the senders list starts at the next row.
        {"a sender cell the scan cannot read",
         row(0, "<TD class=x>Mum</TD>" + anchor(0, "", "Lunch")) + row(1, "<TD>promo</TD>" + anchor(1, "", "Hi")) +
             row(2, "<TD>Eve</TD>" + anchor(2, "", "Cheap")) + row(3, "<TD>Bob</TD>" + anchor(3, "", "Pills")) +
             row(4, "<TD>Dan</TD>" + anchor(4, "", "More pills")),
         {},
         "The checkboxes \"folderviewmsg0checkbox\", \"folderviewmsg2checkbox\", \"folderviewmsg3checkbox\", "
         "\"folderviewmsg4checkbox\" do not stand in the rows of the titles and senders judged" +
             consequenceOfMany},
        {"two senders in one row",
         row(0, "<TD>Mum</TD><TD>promo</TD>" + anchor(0, "", "Lunch")) +
             row(1, "<TD>Eve</TD>" + anchor(1, "", "Cheap")),
         {},
         "The checkbox \"folderviewmsg1checkbox\" does not stand in the row of the title and sender judged" +
             consequenceOfOne},
    };
    for (const auto& c : cases) {
        events.clear();
        // The status events carry the day's count, so it goes back to zero for each case. The log
        // may keep growing, as its text is not compared here.
        settings.remove("Software\\Quellix", "12/15/2026");
        const CheckPassOutcome outcome = run("<BODY><TABLE><TBODY>" + c.rows + "</TBODY></TABLE></BODY>\r\n");
        EXPECT_EQ(events, c.events) << c.what;
        EXPECT_EQ(outcome.problemReport(log.filePath()), c.report) << c.what;
    }
}

// The title contains both "cheap" and "pills". With EndsStage the first partial match names the
// rule; with GivesWayToLater the search goes on and the second one replaces it. The verdict is
// spam both times, and the second run appends its line to the same log.
TEST_F(CheckPassTest, TheRunCommandLetsALaterPartialMatchNameTheRule)
{
    const std::string page = inboxPage({{"Eve", "cheap pills"}});
    run(page, PartialMatch::EndsStage);
    run(page, PartialMatch::GivesWayToLater);
    EXPECT_EQ(logText(), "Spam[12/15/2026]: Eve->cheap pills ||| Rule: spam_list=cheap partial match\r\n"
                         "Spam[12/15/2026]: Eve->cheap pills ||| Rule: spam_list=pills partial match\r\n");
    EXPECT_EQ(counters.today(), 2U); // each press counts again
}

// A click that reports false leaves that one message alone and does not end the pass: the third
// box is still clicked and the delete button pressed, with a count of 2 for three spam messages.
TEST_F(CheckPassTest, AMissingCheckboxIsLoggedButNeitherTickedNorCounted)
{
    const std::string page = inboxPage({{"Eve", "cheap a"}, {"Eve", "cheap b"}, {"Eve", "cheap c"}});
    browser.missing = {"folderviewmsg1checkbox"};
    CheckPassOutcome outcome = run(page);
    EXPECT_THAT(events, ElementsAre("click folderviewmsg0checkbox", "click folderviewmsg1checkbox",
                                    "click folderviewmsg2checkbox", "click deletetop", "status 2"));
    EXPECT_EQ(outcome.tickedCount, 2U);
    // An assertion rather than an expectation, because the next line reads the first element.
    ASSERT_EQ(outcome.leftAlone.size(), 1U);
    // The position is the message's number on the page, counted from 0; the report builds the
    // checkbox id from it.
    EXPECT_EQ(outcome.leftAlone[0].position, 1U);
    // All three decisions are in the log, since logging does not depend on whether the box could
    // be ticked.
    EXPECT_EQ(logLines(), 3U);
    EXPECT_EQ(outcome.problemReport(log.filePath()),
              "The page has no element \"folderviewmsg1checkbox\": that spam message was logged but not "
              "ticked, counted or deleted.");

    // With no checkbox at all nothing is ticked, so the delete button stays unpressed.
    events.clear();
    browser.missing = {"folderviewmsg0checkbox", "folderviewmsg1checkbox", "folderviewmsg2checkbox"};
    outcome = run(page);
    EXPECT_THAT(events, ElementsAre("click folderviewmsg0checkbox", "click folderviewmsg1checkbox",
                                    "click folderviewmsg2checkbox"));
    // Still the 2 of the first run: without a press there is nothing to add.
    EXPECT_EQ(counters.today(), 2U);
    EXPECT_EQ(outcome.problemReport(log.filePath()),
              "The page has no elements \"folderviewmsg0checkbox\", \"folderviewmsg1checkbox\", "
              "\"folderviewmsg2checkbox\": those spam messages were logged but not ticked, counted or deleted.");
}

// A page that answers the ticking with the states and stray boxes a test gives it.
class AnsweringPage : public test::BrowserHostStub {
public:
    TickReport answer;
    // Ignores the requests and hands back the prepared report, so a test can set the page's whole
    // answer directly instead of steering it through single clicks.
    TickReport tickAndPress(std::span<const TickRequest>, std::string_view, std::string_view) override
    {
        return answer;
    }
};

// The first two rows are spam, so a fitting answer has two states, in the order of those rows.
// Ann's message is wanted; her box can turn up only as a stray one.
TEST_F(CheckPassTest, CountsWhatThePageTickedAndDeleted)
{
    const std::string page = inboxPage({{"Eve", "cheap a"}, {"Eve", "cheap b"}, {"Ann Lee", "hello"}});
    struct Case {
        const char* what;
        TickReport answer;
        std::size_t counted;
        std::string report;
    };
    // The report groups boxes by the kind of problem, not by position, so box 1, which is no
    // checkbox, is named before box 0 in the third case. In the last case the answer has one state
    // for two requests. The pass then discards it whole, even though it claims that the button was
    // pressed, and counts nothing.
    const Case cases[] = {
        {"both ticked", {{TickState::Ticked, TickState::Ticked}, {}, true, {}, {}}, 2, ""},
        {"one box would not stay ticked",
         {{TickState::Ticked, TickState::NotTicked}, {}, true, {}, {}},
         1,
         "The page would not keep \"folderviewmsg1checkbox\" ticked: that spam message was logged but not "
         "ticked, counted or deleted."},
        {"a box found elsewhere and one that is no checkbox",
         {{TickState::OtherRow, TickState::NotACheckbox}, {}, false, {}, {}},
         0,
         "The page's element \"folderviewmsg1checkbox\" is not a checkbox: that spam message was logged but not "
         "ticked, counted or deleted.\n"
         "The checkbox \"folderviewmsg0checkbox\" does not stand in the row of the title and sender judged: that "
         "spam message was logged but not ticked, counted or deleted."},
        // Ann's box stayed ticked (a page that refuses to untick it): delete would take her
        // message too, so nothing is pressed or counted.
        {"another box stayed ticked",
         {{TickState::Ticked, TickState::Ticked}, {"folderviewmsg2checkbox"}, false, {}, {}},
         0,
         "The page kept boxes ticked that the check did not tick (\"folderviewmsg2checkbox\"): the check pressed "
         "nothing, so nothing was deleted."},
        // A field of the form selects Ann's message, and the form holds a frame no one can
        // read: each is named, and nothing is pressed or counted.
        {"a field selects another message and a frame cannot be read",
         {{TickState::Ticked, TickState::Ticked},
          {},
          false,
          {"mid", "selection"},
          {"https://ads.example/", "<x-pick>"}},
         0,
         "The page's delete form holds fields that select messages the check did not tick (\"mid\", \"selection\"): "
         "the check pressed nothing, so nothing was deleted.\n"
         "The page's delete form holds frames or controls the check cannot look into (\"https://ads.example/\", "
         "\"<x-pick>\"): the check pressed nothing, so nothing was deleted."},
        {"an answer that does not fit the question",
         {{TickState::Ticked}, {}, true, {}, {}},
         0,
         "Ticking the spam failed (the page did not answer for every box): nothing was counted as deleted."},
    };
    for (const auto& c : cases) {
        // Each case expects an absolute count, so the count of the case before has to go.
        settings.remove("Software\\Quellix", "12/15/2026");
        AnsweringPage answering;
        answering.answer = c.answer;
        // The status callback is left empty. The first two cases still count messages, which shows
        // that a pass works without one.
        CheckPassParts parts{answering, panes, log, counters, {}};
        const CheckPassOutcome outcome = runCheckPass(page, kLists, PartialMatch::EndsStage, parts);
        EXPECT_EQ(counters.today(), c.counted) << c.what;
        EXPECT_EQ(outcome.deletePressed, c.counted > 0) << c.what;
        EXPECT_EQ(outcome.problemReport(log.filePath()), c.report) << c.what;
    }
}

// Spam stands at 0, 2 and 4. The click on box 2 throws, so box 4 is not tried and the delete
// button is not pressed.
TEST_F(CheckPassTest, AFailedTickPressesNothingButKeepsWhatItDecided)
{
    const std::string page = inboxPage(
        {{"Eve", "cheap a"}, {"Carl", "unknown one"}, {"Eve", "cheap b"}, {"Dana", "unknown two"}, {"Eve", "cheap c"}});
    browser.failing = {"folderviewmsg2checkbox"};
    const CheckPassOutcome outcome = run(page);
    // No delete press: the page no longer answers as it did when it was read.
    EXPECT_THAT(events, ElementsAre("click folderviewmsg0checkbox", "click folderviewmsg2checkbox"));
    EXPECT_FALSE(outcome.deletePressed);
    // Box 0 had been clicked before the failure, but a tick that led to no deletion is not
    // reported as one.
    EXPECT_EQ(outcome.tickedCount, 0U);
    // The third line belongs to the message whose box was not reached: what the rules decided is
    // logged whether or not the ticking succeeds.
    EXPECT_EQ(logText(), "Spam[12/15/2026]: Eve->cheap a ||| Rule: spam_list=cheap partial match\r\n"
                         "Spam[12/15/2026]: Eve->cheap b ||| Rule: spam_list=cheap partial match\r\n"
                         "Spam[12/15/2026]: Eve->cheap c ||| Rule: spam_list=cheap partial match\r\n");
    EXPECT_EQ(panes.rows,
              (std::vector<std::pair<std::string, std::string>>{{"Carl", "unknown one"}, {"Dana", "unknown two"}}));
    EXPECT_EQ(counters.today(), 0U);
    // The text in brackets is the message of the exception the page threw.
    EXPECT_EQ(outcome.problemReport(log.filePath()),
              "Ticking the spam failed (The browser did not answer in time): nothing was counted as deleted.");
}

// A delete button that is absent and one that fails to answer have the same result: the tick is
// still reported, but nothing is counted and no problem is named. This differs from a failing
// checkbox, which ends the ticking and is reported.
TEST_F(CheckPassTest, SpamIsCountedOnlyOnceTheDeleteButtonWasPressed)
{
    const std::string page = inboxPage({{"Eve", "cheap a"}});
    for (const bool throws : {false, true}) {
        // Both sets are emptied so that the button is missing in the first round and failing in
        // the second, not both at once. The conditional below yields a reference, so the insertion
        // reaches the page's own set.
        browser.missing.clear();
        browser.failing.clear();
        (throws ? browser.failing : browser.missing).insert("deletetop");
        const CheckPassOutcome outcome = run(page);
        EXPECT_EQ(outcome.tickedCount, 1U);
        EXPECT_FALSE(outcome.deletePressed) << throws;
        EXPECT_EQ(outcome.problemReport(log.filePath()), "") << throws;
    }
    // Checked once after both rounds, as neither may add to the count.
    EXPECT_EQ(counters.today(), 0U);
}

TEST_F(CheckPassTest, AnUnwritableLogOrCounterDoesNotStopTheDeleting)
{
    const std::string page = inboxPage({{"Eve", "cheap a"}, {"Ann Lee", "cheap b"}, {"Eve", "pills"}});
    // Messages 0 and 2 are spam by title; Ann's cheap title in between is saved by the friends
    // list, so box 1 is not clicked.
    const Events allClicks{"click folderviewmsg0checkbox", "click folderviewmsg2checkbox", "click deletetop"};

    // The log's name is taken by a folder: it cannot be written, the clicks and counts go on.
    ASSERT_EQ(::mkdir(log.filePath().c_str(), 0700), 0);
    CheckPassOutcome outcome = run(page);
    EXPECT_THAT(events, ElementsAre(allClicks[0], allClicks[1], allClicks[2], "status 2"));
    EXPECT_EQ(outcome.logFailure, "File access denied");
    EXPECT_EQ(outcome.problemReport(log.filePath()),
              "The log file \"" + log.filePath() +
                  "\" could not be written (File access denied): it holds none of this check's decisions.");
    ::rmdir(log.filePath().c_str());

    // The settings cannot be written: nothing is counted, everything else happens.
    events.clear();
    // With a plain file named "blocker", no folder of that name can exist, so the settings file
    // below it cannot be written.
    std::ofstream(folder.file("blocker")) << "a file where a folder should be";
    SettingsStore unwritable(folder.file("blocker/settings.reg"));
    DayCounters blocked(unwritable, clock.clock());
    // The callback would leave an event. The comparison with the bare clicks therefore also shows
    // that the status is not refreshed when the count could not be saved.
    CheckPassParts parts{browser, panes, log, blocked, [this] { events.push_back("status"); }};
    outcome = runCheckPass(page, kLists, PartialMatch::EndsStage, parts);
    EXPECT_EQ(events, allClicks);
    EXPECT_EQ(outcome.tickedCount, 2U);
    // The folder in the way has been removed, so the log can be written again and holds just this
    // second run: two spam messages and Ann's.
    EXPECT_EQ(logLines(), 3U);
    // The reason is taken from the outcome itself, so this checks the sentence around it and not
    // the wording of the reason.
    EXPECT_EQ(outcome.problemReport(log.filePath()),
              "Today's count of deleted spam could not be saved (" + *outcome.countFailure + ").");
}

// Fills in every kind of problem used here at once to fix the order of the lines: the failed
// ticking, the boxes left alone, the log, then the count. A default outcome has nothing to report
// and gives an empty text.
TEST(CheckPassOutcome, NamesEveryProblemOnALineOfItsOwn)
{
    CheckPassOutcome outcome;
    EXPECT_EQ(outcome.problemReport("/p/log.txt"), "");
    outcome.stoppedBy = "gone";
    outcome.leftAlone = {{1, TickState::Missing}};
    // Adds twelve boxes, 10 to 21. The report names the first ten and sums up the rest as "and 2
    // more", which keeps the line short on a page with many such boxes.
    for (std::size_t n = 10; n < 22; ++n)
        outcome.leftAlone.push_back({n, TickState::OtherRow});
    outcome.logFailure = "Disk full";
    outcome.countFailure = "File access denied";
    EXPECT_EQ(outcome.problemReport("/p/log.txt"),
              "Ticking the spam failed (gone): nothing was counted as deleted.\n"
              "The page has no element \"folderviewmsg1checkbox\": that spam message was logged but not ticked, "
              "counted or deleted.\n"
              "The checkboxes \"folderviewmsg10checkbox\", \"folderviewmsg11checkbox\", \"folderviewmsg12checkbox\", "
              "\"folderviewmsg13checkbox\", \"folderviewmsg14checkbox\", \"folderviewmsg15checkbox\", "
              "\"folderviewmsg16checkbox\", \"folderviewmsg17checkbox\", \"folderviewmsg18checkbox\", "
              "\"folderviewmsg19checkbox\" and 2 more do not stand in the rows of the titles and senders judged: "
              "those spam messages were logged but not ticked, counted or deleted.\n"
              "The log file \"/p/log.txt\" could not be written (Disk full): it holds none of this check's "
              "decisions.\n"
              "Today's count of deleted spam could not be saved (File access denied).");
}

} // namespace
} // namespace quellix::checking
