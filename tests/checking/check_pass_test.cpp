#include "checking/check_pass.h"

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
    explicit FakePage(Events& events) : events_(events) {}

    std::set<std::string> missing;
    std::set<std::string> failing;

    bool clickElementById(std::string_view id) override
    {
        const std::string name(id);
        events_.push_back("click " + name);
        if (failing.count(name))
            throw browser::BrowserError("The browser did not answer in time");
        return missing.count(name) == 0;
    }

private:
    Events& events_;
};

struct Row {
    std::string sender;
    std::string title;
};

class FakePanes : public HarvestPanes {
public:
    void clear() override { rows.clear(); }
    void appendRow(const std::string& sender, const std::string& title) override { rows.push_back({sender, title}); }

    std::vector<std::pair<std::string, std::string>> rows;
};

// An inbox page in the form the browser host gives it: one message row per entry, checkbox,
// sender cell and title anchor as the webmail writes them. A row without a sender has an
// empty cell instead.
std::string inboxPage(const std::vector<Row>& rows)
{
    std::string page = "<HEAD><TITLE>Inbox</TITLE></HEAD><BODY><TABLE><TBODY>";
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const std::string id = "folderviewmsg" + std::to_string(n);
        page += "<TR class=msgnew><TD class=c><INPUT id=" + id + "checkbox type=checkbox></TD><TD>" +
                rows[n].sender + "</TD><TD class=s><A id=" + id + " href=\"/m?" + id + "\">" + rows[n].title +
                " </A></TD></TR>";
    }
    return page + "</TBODY></TABLE></BODY>\r\n";
}

const RuleLists kLists{
    {{"cheap", false}, {"pills", false}},          // spam titles
    {{"minutes", false}},                          // not-spam titles
    {{"Ann Lee", true}},                           // friends
    {{"promo", false}},                            // not-friend senders
};

class CheckPassTest : public ::testing::Test {
protected:
    CheckPassOutcome run(const std::string& page, bool partialEndsStage = true)
    {
        CheckPassParts parts{browser, panes, log, counters, [this] {
                                 events.push_back("status " + std::to_string(counters.today()));
                             }};
        return runCheckPass(page, kLists, partialEndsStage, parts);
    }

    std::string logText() const { return test::readFileBytes(log.filePath()); }
    std::size_t logLines() const
    {
        const std::string text = logText();
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    test::TempFolder folder;
    test::ManualClock clock{test::localTime(2026, 12, 15, 9, 30)};
    SettingsStore settings{folder.file("settings.reg")};
    DayCounters counters{settings, clock.clock()};
    SpamLog log{folder.path(), clock.clock()};
    Events events;
    FakePage browser{events};
    FakePanes panes;
};

TEST_F(CheckPassTest, TicksLogsCountsAndListsAsThePageDemands)
{
    struct Case {
        const char* what;
        std::vector<Row> rows;
        Events events;
        std::string log;
        std::vector<std::pair<std::string, std::string>> panes;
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
         {{"Eve", "Cheap Watches"}, {"Carl", "Holiday photos"}, {"Ann Lee", "cheap flights"},
          {"promo-desk", "Weekly news"}, {"Dana", "Budget"}},
         {"click folderviewmsg0checkbox", "status 1", "click folderviewmsg3checkbox", "status 2", "click deletetop"},
         "Spam[12/15/2026]: Eve->cheap watches ||| Rule: spam_list=cheap partial match\r\n"
         "NoSp[12/15/2026]: Ann Lee->cheap flights ||| Rule: Friends_list=Ann Lee perfect match\r\n"
         "Spam[12/15/2026]: promo-desk->weekly news ||| Rule: Not_Friend_list=promo partial match\r\n",
         {{"Carl", "holiday photos"}, {"Dana", "budget"}},
         2},
    };
    for (const auto& c : cases) {
        events.clear();
        std::remove(log.filePath().c_str());
        settings.remove("Software\\Quellix", "12/15/2026");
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

TEST_F(CheckPassTest, ATitleWithoutASenderIsJudgedByItsTitleAndListedWithAnEmptySender)
{
    // Three anchors, one sender cell: the second and third titles have no sender.
    std::string page = inboxPage({{"Eve", "Lunch"}, {"", "cheap pills"}, {"", "Tuesday"}});
    run(page);
    EXPECT_THAT(events, ElementsAre("click folderviewmsg1checkbox", "status 1", "click deletetop"));
    EXPECT_EQ(logText(), "Spam[12/15/2026]: ->cheap pills ||| Rule: spam_list=cheap partial match\r\n");
    EXPECT_EQ(panes.rows, (std::vector<std::pair<std::string, std::string>>{{"Eve", "lunch"}, {"", "tuesday"}}));

    // Senders beyond the last title are never looked at.
    events.clear();
    page = inboxPage({{"promo", "Hello"}});
    page.insert(page.find("</TBODY>"), "<TR class=msgold><TD>promo-two</TD></TR>");
    run(page);
    EXPECT_THAT(events, ElementsAre("click folderviewmsg0checkbox", "status 2", "click deletetop"));
}

TEST_F(CheckPassTest, TheRunCommandLetsALaterPartialMatchNameTheRule)
{
    const std::string page = inboxPage({{"Eve", "cheap pills"}});
    run(page, true);
    run(page, false);
    EXPECT_EQ(logText(), "Spam[12/15/2026]: Eve->cheap pills ||| Rule: spam_list=cheap partial match\r\n"
                         "Spam[12/15/2026]: Eve->cheap pills ||| Rule: spam_list=pills partial match\r\n");
    EXPECT_EQ(counters.today(), 2U); // each press counts again
}

TEST_F(CheckPassTest, AMissingCheckboxIsLoggedButNeitherTickedNorCounted)
{
    const std::string page = inboxPage({{"Eve", "cheap a"}, {"Eve", "cheap b"}, {"Eve", "cheap c"}});
    browser.missing = {"folderviewmsg1checkbox"};
    CheckPassOutcome outcome = run(page);
    EXPECT_THAT(events, ElementsAre("click folderviewmsg0checkbox", "status 1", "click folderviewmsg1checkbox",
                                    "click folderviewmsg2checkbox", "status 2", "click deletetop"));
    EXPECT_EQ(outcome.tickedCount, 2U);
    EXPECT_THAT(outcome.missingCheckboxes, ElementsAre("folderviewmsg1checkbox"));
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
    EXPECT_EQ(counters.today(), 2U);
    EXPECT_EQ(outcome.problemReport(log.filePath()),
              "The page has no elements \"folderviewmsg0checkbox\", \"folderviewmsg1checkbox\", "
              "\"folderviewmsg2checkbox\": those spam messages were logged but not ticked, counted or deleted.");
}

TEST_F(CheckPassTest, AFailedClickStopsTheCheckButKeepsWhatItDecided)
{
    const std::string page =
        inboxPage({{"Eve", "cheap a"}, {"Carl", "unknown one"}, {"Eve", "cheap b"}, {"Dana", "unknown two"},
                   {"Eve", "cheap c"}});
    browser.failing = {"folderviewmsg2checkbox"};
    const CheckPassOutcome outcome = run(page);
    // No delete press: the page no longer answers as it did when it was read.
    EXPECT_THAT(events, ElementsAre("click folderviewmsg0checkbox", "status 1", "click folderviewmsg2checkbox"));
    EXPECT_FALSE(outcome.deletePressed);
    EXPECT_EQ(logText(), "Spam[12/15/2026]: Eve->cheap a ||| Rule: spam_list=cheap partial match\r\n"
                         "Spam[12/15/2026]: Eve->cheap b ||| Rule: spam_list=cheap partial match\r\n");
    EXPECT_EQ(panes.rows, (std::vector<std::pair<std::string, std::string>>{{"Carl", "unknown one"}}));
    EXPECT_EQ(counters.today(), 1U);
    EXPECT_EQ(outcome.problemReport(log.filePath()),
              "Ticking \"folderviewmsg2checkbox\" failed (The browser did not answer in time): the check "
              "stopped there and deleted nothing.");
}

TEST_F(CheckPassTest, AFailedDeletePressIsIgnored)
{
    const std::string page = inboxPage({{"Eve", "cheap a"}});
    for (const bool throws : {false, true}) {
        browser.missing.clear();
        browser.failing.clear();
        (throws ? browser.failing : browser.missing).insert("deletetop");
        const CheckPassOutcome outcome = run(page);
        EXPECT_EQ(outcome.tickedCount, 1U);
        EXPECT_FALSE(outcome.deletePressed) << throws;
        EXPECT_EQ(outcome.problemReport(log.filePath()), "") << throws;
    }
    EXPECT_EQ(counters.today(), 2U);
}

TEST_F(CheckPassTest, AnUnwritableLogOrCounterDoesNotStopTheDeleting)
{
    const std::string page = inboxPage({{"Eve", "cheap a"}, {"Ann Lee", "cheap b"}, {"Eve", "pills"}});
    const Events allClicks{"click folderviewmsg0checkbox", "click folderviewmsg2checkbox", "click deletetop"};

    // The log's name is taken by a folder: it cannot be written, the clicks and counts go on.
    ASSERT_EQ(::mkdir(log.filePath().c_str(), 0700), 0);
    CheckPassOutcome outcome = run(page);
    EXPECT_THAT(events, ElementsAre(allClicks[0], "status 1", allClicks[1], "status 2", allClicks[2]));
    EXPECT_EQ(outcome.logFailure, "File access denied");
    EXPECT_EQ(outcome.problemReport(log.filePath()),
              "The log file \"" + log.filePath() +
                  "\" could not be written (File access denied): it holds none of this check's decisions.");
    ::rmdir(log.filePath().c_str());

    // The settings cannot be written: nothing is counted, everything else happens.
    events.clear();
    std::ofstream(folder.file("blocker")) << "a file where a folder should be";
    SettingsStore unwritable(folder.file("blocker/settings.reg"));
    DayCounters blocked(unwritable, clock.clock());
    CheckPassParts parts{browser, panes, log, blocked, [this] { events.push_back("status"); }};
    outcome = runCheckPass(page, kLists, true, parts);
    EXPECT_EQ(events, allClicks);
    EXPECT_EQ(outcome.tickedCount, 2U);
    EXPECT_EQ(logLines(), 3U);
    EXPECT_EQ(outcome.problemReport(log.filePath()),
              "Today's count of deleted spam could not be saved (" + *outcome.countFailure + ").");
}

TEST(CheckPassOutcome, NamesEveryProblemOnALineOfItsOwn)
{
    CheckPassOutcome outcome;
    EXPECT_EQ(outcome.problemReport("/p/log.txt"), "");
    outcome.stoppedBy = "gone";
    outcome.stoppedAt = 7;
    outcome.missingCheckboxes = {"folderviewmsg1checkbox"};
    outcome.logFailure = "Disk full";
    outcome.countFailure = "File access denied";
    EXPECT_EQ(outcome.problemReport("/p/log.txt"),
              "Ticking \"folderviewmsg7checkbox\" failed (gone): the check stopped there and deleted nothing.\n"
              "The page has no element \"folderviewmsg1checkbox\": that spam message was logged but not ticked, "
              "counted or deleted.\n"
              "The log file \"/p/log.txt\" could not be written (Disk full): it holds none of this check's "
              "decisions.\n"
              "Today's count of deleted spam could not be saved (File access denied).");
}

} // namespace
} // namespace quellix::checking
