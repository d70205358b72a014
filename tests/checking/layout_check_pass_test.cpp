// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/layout_check_pass.h"

#include "recorded_panes.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "test_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quellix::checking {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A page read through a layout that answers the row selection as the test sets it: each asked
// row's state (Selected unless named), what else stays selected, whether it presses and which
// rows it then reports removed (every selected one unless set), and what the site told of
// the delete it pressed.
class FakeRowPage : public InboxControls {
public:
    // Keeps a reference to the log, so the log has to outlive the page. The fixture declares the
    // log first for that reason.
    explicit FakeRowPage(const SpamLog& log) : log_(log) {}

    std::map<std::string, RowSelectState> states;
    std::vector<std::string> straySelected;
    std::string notPressedBecause;
    // Unset and empty differ: unset reports every selected row as removed, while an empty list
    // would report that none went.
    std::optional<std::vector<std::string>> removed;
    // When false, the last state is cut from the answer, which leaves fewer states than requests.
    bool answersEveryRow = true;
    bool fails = false;
    DeleteOutcome deleteOutcome = DeleteOutcome::NotTold;

    std::vector<RowSelectRequest> asked;
    std::string logWhenAsked; // what the log held when the page was first touched
    int calls = 0;

    RowSelectReport selectRowsAndPress(const mailpage::SiteLayout&, std::span<const RowSelectRequest> requests) override
    {
        ++calls;
        // Reads the log file before anything else is done, so a test can prove that the decisions
        // were on disk by the time the page was asked.
        logWhenAsked = test::readFileBytes(log_.filePath());
        // Copies the requests, since the span is just a view of the caller's data. This comes
        // before the throw below, so the failing case can still check what was asked.
        asked.assign(requests.begin(), requests.end());
        if (fails)
            throw std::runtime_error("The browser did not answer in time");
        RowSelectReport report;
        bool all = true;
        std::vector<std::string> selected;
        for (const RowSelectRequest& request : requests) {
            const auto state = states.find(request.identity);
            // States are pushed in the order of the requests. The report carries no identities
            // beside them, so position is what ties a state to its row.
            report.states.push_back(state == states.end() ? RowSelectState::Selected : state->second);
            if (report.states.back() == RowSelectState::Selected)
                selected.push_back(request.identity);
            else
                all = false;
        }
        // Shortens the states alone. `all` is already settled, so the report can still claim a
        // press and removed rows, and the pass has to notice the mismatch from the number of
        // states.
        if (!answersEveryRow)
            report.states.pop_back();
        report.straySelected = straySelected;
        report.notPressedBecause = notPressedBecause;
        // One row that is not selected, one stray selection or one reason is enough to hold back
        // the press, so a partly selected page deletes nothing.
        report.pressed = all && straySelected.empty() && notPressedBecause.empty();
        // Without a press, the removed list and the outcome keep the defaults of the report,
        // whatever the test has set on the page.
        if (report.pressed) {
            report.removed = removed.value_or(selected);
            report.deleteOutcome = deleteOutcome;
        }
        return report;
    }
    TickReport tickAndPress(std::span<const TickRequest>, std::string_view, std::string_view) override
    {
        // A pass over layout rows that strayed into ticking by id would end up here, and the
        // exception would surface in the test.
        throw std::logic_error("a page read through a layout has no boxes to tick by id");
    }
    bool clickElementById(std::string_view) override { return false; }
    bool clickFirstMatch(std::string_view) override { return false; }

private:
    const SpamLog& log_;
};

using Panes = test::RecordedPanes::Rows;

// The flag beside each text is true for a perfect match and false for a partial one: "promo" is
// found inside "promo-desk", while "Ann Lee" is a perfect match for the sender Ann Lee.
const RuleLists kLists{
    {{"cheap", false}, {"pills", false}}, // spam titles
    {{"minutes", false}},                 // not-spam titles
    {{"Ann Lee", true}},                  // friends
    {{"promo", false}},                   // not-friend senders
};

// Joins a request into one string, such as "MjA:cheap watches/Eve", so a single comparison covers
// which rows were asked for, their order, and the title and sender sent along for the page to
// check.
std::vector<std::string> identities(const std::vector<RowSelectRequest>& requests)
{
    std::vector<std::string> names;
    for (const RowSelectRequest& request : requests)
        names.push_back(request.identity + ":" + request.title + "/" + request.sender);
    return names;
}

// Joins real counters, settings and log in a temporary folder with a fake page and recorded panes.
// The order of the members matters: counters need settings and clock, and the page needs the log.
// All of them live for the whole test, so a test that calls run() more than once must reset
// whatever the earlier call left behind.
class LayoutCheckPassTest : public ::testing::Test {
protected:
    // Runs one pass with the fixture's own parts and lists. It also hands over the fixture's
    // `layout`, so a test changes the layout simply by setting its fields before the call.
    LayoutPassOutcome run(const std::vector<mailpage::LayoutRow>& rows,
                          PartialMatch partialMatch = PartialMatch::EndsStage)
    {
        // The callback counts how often the pass asks for the counts to be shown, which the tests
        // compare with the number of checks that deleted something.
        CheckPassParts parts{page, panes, log, counters, [this] { ++countsShown; }};
        return runLayoutCheckPass(rows, layout, kLists, partialMatch, parts);
    }
    std::string logText() const { return test::readFileBytes(log.filePath()); }

    test::TempFolder folder;
    test::ManualClock clock{test::localTime(2026, 12, 15, 9, 30)};
    SettingsStore settings{folder.file("settings.reg")};
    DayCounters counters{settings, clock.clock()};
    SpamLog log{folder.path(), clock.clock()};
    FakeRowPage page{log};
    test::RecordedPanes panes;
    mailpage::SiteLayout layout;
    int countsShown = 0;
};

// Each row is judged from its own title and sender: a friend's row beside spam stays wanted,
// whatever the rows around it hold.
TEST_F(LayoutCheckPassTest, JudgesEachRowByItselfAndDeletesTheSpamThePageRemoved)
{
    // Stands for what a previous pass showed. It must be gone afterwards, because the panes are
    // refilled and not appended to.
    panes.rows = {{"left from", "an earlier pass"}};
    // The five rows cover the four lists and one row that no rule matches. "cheap flights"
    // contains a spam word, but its sender is a friend, and the friend rule decides.
    const LayoutPassOutcome outcome = run({
        {"MjA", "cheap watches", "Eve", "eve@example.org"},
        {"MTk", "cheap flights", "Ann Lee", "ann@example.org"},
        {"MTg", "holiday photos", "Carl", ""},
        {"MTc", "weekly news", "promo-desk", ""},
        {"MTY", "team minutes", "Bob", ""},
    });
    // Just the two spam rows are asked for, one judged by its title and one by its sender, in the
    // order of the page.
    EXPECT_THAT(identities(page.asked), ElementsAre("MjA:cheap watches/Eve", "MTc:weekly news/promo-desk"));
    // Four lines for five rows: the row from Carl matches no rule and gets no line. The lines
    // follow the page's order and end in a carriage return and line feed.
    const std::string expectedLog =
        "Spam[12/15/2026]: Eve->cheap watches ||| Rule: spam_list=cheap partial match\r\n"
        "NoSp[12/15/2026]: Ann Lee->cheap flights ||| Rule: Friends_list=Ann Lee perfect match\r\n"
        "Spam[12/15/2026]: promo-desk->weekly news ||| Rule: Not_Friend_list=promo partial match\r\n"
        "NoSp[12/15/2026]: Bob->team minutes ||| Rule: not_spam_list=minutes partial match\r\n";
    EXPECT_EQ(page.logWhenAsked, expectedLog); // logged before the page was touched
    EXPECT_EQ(logText(), expectedLog);
    // The panes hold the unknown row alone, with the sender before the title, the reverse of the
    // order in a layout row.
    EXPECT_EQ(panes.rows, (Panes{{"Carl", "holiday photos"}}));
    EXPECT_EQ(counters.today(), 2U);
    // Two messages were deleted, but the display is refreshed once for the whole check.
    EXPECT_EQ(countsShown, 1);
    // Of the five rows read, two were deleted and one is unknown. The other two are wanted and
    // have no number here.
    EXPECT_EQ(outcome.readCount, 5U);
    EXPECT_EQ(outcome.unknownCount, 1U);
    EXPECT_EQ(outcome.deletedCount, 2U);
    EXPECT_TRUE(outcome.deletePressed);
    EXPECT_EQ(outcome.problemReport(log.filePath()), "");

    // Nothing to delete: the page is not touched, nothing is counted.
    page.calls = 0;
    // The second run shares the counters with the first, so a total that stays at 2 means that
    // nothing was added.
    const LayoutPassOutcome quiet = run({{"MTg", "holiday photos", "Carl", ""}});
    EXPECT_EQ(page.calls, 0);
    EXPECT_FALSE(quiet.deletePressed);
    EXPECT_EQ(counters.today(), 2U);
    EXPECT_EQ(countsShown, 1);
    EXPECT_EQ(panes.rows, (Panes{{"Carl", "holiday photos"}}));
}

// Where the layout shows the sender's address, the sender lists' address and domain rules read
// it, and the panes keep it beside the name.
TEST_F(LayoutCheckPassTest, AnAddressTheRowShowsIsJudgedByAddressRulesAndKeptForThePanes)
{
    // The lists come in the order spam titles, not-spam titles, friends and not-friend senders.
    // The title lists are empty, so the sender rules alone decide.
    const RuleLists lists{{}, {}, {{"ann@example.org", true}}, {{"@bulk.example", true}}};
    CheckPassParts parts{page, panes, log, counters, [] {}};
    const std::vector<mailpage::LayoutRow> rows{
        {"MjA", "hello", "Any Name", "desk@news.bulk.example"},
        {"MTk", "lunch", "Ann", "ANN@example.org"},
        {"MTg", "hello", "@bulk.example", ""}, // no address shown: the sender text, as before
        {"MTc", "report", "Carl", "carl@notbulk.example"},
    };
    runLayoutCheckPass(rows, layout, lists, PartialMatch::EndsStage, parts);
    EXPECT_THAT(identities(page.asked), ElementsAre("MjA:hello/Any Name", "MTg:hello/@bulk.example"));
    // The log names the sender by the text of the row even when the address was what matched, and
    // a subdomain hit is still written as a perfect match.
    EXPECT_EQ(test::readFileBytes(log.filePath()),
              "Spam[12/15/2026]: Any Name->hello ||| Rule: Not_Friend_list=@bulk.example perfect match\r\n"
              "NoSp[12/15/2026]: Ann->lunch ||| Rule: Friends_list=ann@example.org perfect match\r\n"
              "Spam[12/15/2026]: @bulk.example->hello ||| Rule: Not_Friend_list=@bulk.example perfect match\r\n");
    // Carl's address fits no rule, so his row stays unknown and is the one left for the panes.
    EXPECT_EQ(panes.rows, (Panes{{"Carl", "report"}}));
    EXPECT_EQ(panes.addresses, std::vector<std::string>{"carl@notbulk.example"});
}

// Rows the page cannot be asked for by a name of their own are never selected.
TEST_F(LayoutCheckPassTest, RowsWithoutAnIdentityOfTheirOwnAreLoggedButLeftAlone)
{
    // Three of the five rows are spam that could be asked for, apart from their identities: one
    // has none, and one shares "dup" with Carl's row. Selecting "dup" could hit either of the two,
    // so it is not asked for at all.
    const LayoutPassOutcome outcome = run({
        {"", "cheap pills", "Eve", ""},
        {"dup", "cheap watches", "Mallory", ""},
        {"MTk", "cheap flights", "Ann Lee", ""}, // wanted, so asked nothing of
        {"dup", "lunch", "Carl", ""},            // unknown, but shares its identity with spam
        {"OQ", "free pills", "Bob", ""},
    });
    // The rows left alone do not hold up the rest: the spam with an identity of its own is still
    // selected and deleted.
    EXPECT_THAT(identities(page.asked), ElementsAre("OQ:free pills/Bob"));
    EXPECT_EQ(counters.today(), 1U);
    // A row without an identity is named by its position counted from one, so the first row is
    // "row 1".
    EXPECT_EQ(outcome.problemReport(log.filePath()),
              "The row \"row 1\" has no identity: that spam message was logged but not ticked, counted or deleted.\n"
              "The row \"dup\" shares its identity with another row: that spam message was logged but not ticked, "
              "counted or deleted.");
    const std::string logged = logText();
    // Four lines for five rows: three for spam, including the two left alone, and one for the
    // friend. Carl's unknown row has none.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 4);
}

TEST_F(LayoutCheckPassTest, CountsOnlyTheAskedRowsThePageRemovedAfterItsPress)
{
    // Three spam rows, a, c and d, with the unknown row b between them. The rows stay the same for
    // all cases, so the requests do too, and the cases differ just in how the page answers.
    const std::vector<mailpage::LayoutRow> rows = {
        {"a", "cheap pills", "Eve", ""},
        {"b", "lunch", "Carl", ""},
        {"c", "free pills", "Bob", ""},
        {"d", "cheap watches", "Dan", ""},
    };
    // The ending that reports share when they name a single row. Reports about several rows use
    // plural wording and are spelled out in full.
    const std::string one = ": that spam message was logged but not ticked, counted or deleted.";
    const std::string nothingDeleted = "Not every spam row could be selected: the check pressed nothing, so nothing "
                                       "was deleted.";
    struct Case {
        const char* what;
        std::map<std::string, RowSelectState> states;
        std::vector<std::string> stray;
        std::string notPressedBecause;
        std::optional<std::vector<std::string>> removed;
        bool answersEveryRow;
        bool fails;
        std::uint64_t counted;
        bool pressed;
        std::string report;
    };
    // One row that is missing, changed or not selected brings the count to 0, though the others
    // could be selected. After a press, the count is the number of asked rows reported removed,
    // each taken once: from "a", "a", "b" and "zz" just a counts, since b was not asked for and zz
    // is not on the page, so c and d are told as still shown.
    const Case cases[] = {
        {"every row removed", {}, {}, "", std::nullopt, true, false, 3, true, ""},
        {"a row gone",
         {{"c", RowSelectState::Missing}},
         {},
         "",
         std::nullopt,
         true,
         false,
         0,
         false,
         "The page no longer shows one row \"c\"" + one + "\n" + nothingDeleted},
        {"rows changed",
         {{"a", RowSelectState::Changed}, {"d", RowSelectState::Changed}},
         {},
         "",
         std::nullopt,
         true,
         false,
         0,
         false,
         "The rows \"a\", \"d\" no longer show the titles and senders judged: those spam messages were logged but "
         "not ticked, counted or deleted.\n" +
             nothingDeleted},
        {"a row not selected",
         {{"a", RowSelectState::NotSelected}},
         {},
         "",
         std::nullopt,
         true,
         false,
         0,
         false,
         "The page would not select \"a\"" + one + "\n" + nothingDeleted},
        {"another row kept selected",
         {},
         {"b"},
         "",
         std::nullopt,
         true,
         false,
         0,
         false,
         "The page kept rows selected that the check did not select (\"b\"): the check pressed nothing, so nothing "
         "was deleted."},
        {"no delete control",
         {},
         {},
         "the page has no delete control",
         std::nullopt,
         true,
         false,
         0,
         false,
         "Delete was not pressed (the page has no delete control): nothing was deleted."},
        {"a row still shown after the press",
         {},
         {},
         "",
         std::vector<std::string>{"a", "d"},
         true,
         false,
         2,
         true,
         "The page still shows \"c\" after delete was pressed: that spam message was logged but not counted as "
         "deleted."},
        {"removed rows the check did not ask for, twice over",
         {},
         {},
         "",
         std::vector<std::string>{"a", "a", "b", "zz"},
         true,
         false,
         1,
         true,
         "The page still shows \"c\", \"d\" after delete was pressed: those spam messages were logged but not "
         "counted as deleted."},
        {"an answer short of a row",
         {},
         {},
         "",
         std::nullopt,
         false,
         false,
         0,
         false,
         "Selecting the spam failed (the page did not answer for every row): nothing was counted as deleted."},
        {"no answer",
         {},
         {},
         "",
         std::nullopt,
         true,
         true,
         0,
         false,
         "Selecting the spam failed (The browser did not answer in time): nothing was counted as deleted."},
    };
    for (const Case& c : cases) {
        // The cases share one store and one day, so today's count is removed first. Otherwise
        // today() would add up the cases, while deletedCount covers a single run.
        settings.remove("Software\\Quellix", "12/15/2026");
        page.states = c.states;
        page.straySelected = c.stray;
        page.notPressedBecause = c.notPressedBecause;
        page.removed = c.removed;
        page.answersEveryRow = c.answersEveryRow;
        page.fails = c.fails;

        const LayoutPassOutcome outcome = run(rows);

        // Holds for the case that throws as well, because the page records the requests before it
        // fails.
        EXPECT_THAT(identities(page.asked), ElementsAre("a:cheap pills/Eve", "c:free pills/Bob", "d:cheap watches/Dan"))
            << c.what;
        EXPECT_EQ(counters.today(), c.counted) << c.what;
        EXPECT_EQ(outcome.deletedCount, c.counted) << c.what;
        EXPECT_EQ(outcome.deletePressed, c.pressed) << c.what;
        EXPECT_EQ(outcome.problemReport(log.filePath()), c.report) << c.what;
        // Whatever the page answered, the decisions are in the log and the panes.
        EXPECT_EQ(panes.rows, (Panes{{"Carl", "lunch"}})) << c.what;
    }
}

// A site that hides the rows at the press, whatever its server then answers: on a layout that
// names the notices of a delete's outcome, only a confirmed delete counts.
TEST_F(LayoutCheckPassTest, OnALayoutThatTellsTheOutcomeOnlyAConfirmedDeleteCounts)
{
    // Two spam rows around an unknown one, so a full delete counts 2 and a removed list with just
    // "a" counts 1.
    const std::vector<mailpage::LayoutRow> rows = {
        {"a", "cheap pills", "Eve", ""},
        {"b", "lunch", "Carl", ""},
        {"c", "free pills", "Bob", ""},
    };
    // Closes the bracket that each report opens around its reason, which is why it begins with a
    // parenthesis.
    const std::string nothingCounted = "): nothing was counted as deleted.";
    struct Case {
        bool layoutTells;
        DeleteOutcome told;
        std::optional<std::vector<std::string>> removed;
        std::uint64_t counted;
        std::string report;
    };
    // Two conditions have to meet on a layout that tells: the site confirms, and the row is gone.
    // With a confirmation and just "a" removed, 1 is counted and "c" is reported. With no answer
    // and just "a" removed, 0 is counted and both problems are told, the missing confirmation
    // first.
    const Case cases[] = {
        {true, DeleteOutcome::Confirmed, std::nullopt, 2, ""},
        {true, DeleteOutcome::Refused, std::nullopt, 0,
         "The site did not confirm the delete (it told of an error" + nothingCounted},
        {true, DeleteOutcome::PageLeft, std::nullopt, 0,
         "The site did not confirm the delete (the page left the inbox" + nothingCounted},
        {true, DeleteOutcome::RowsBack, std::nullopt, 0,
         "The site did not confirm the delete (it showed the rows again" + nothingCounted},
        {true, DeleteOutcome::NoAnswer, std::nullopt, 0,
         "The site did not confirm the delete (no confirmation came in time" + nothingCounted},
        // A browser that did not wait for the site is no confirmation either.
        {true, DeleteOutcome::NotTold, std::nullopt, 0,
         "The site did not confirm the delete (it told nothing" + nothingCounted},
        // A row the page still shows is told of as before, beside the confirmation's lack.
        {true, DeleteOutcome::NoAnswer, std::vector<std::string>{"a"}, 0,
         "The site did not confirm the delete (no confirmation came in time" + nothingCounted +
             "\n"
             "The page still shows \"c\" after delete was pressed: that spam message was logged but not counted as "
             "deleted."},
        {true, DeleteOutcome::Confirmed, std::vector<std::string>{"a"}, 1,
         "The page still shows \"c\" after delete was pressed: that spam message was logged but not counted as "
         "deleted."},
        // Without those notices, the rows gone right after the press count, whatever is told.
        {false, DeleteOutcome::NotTold, std::nullopt, 2, ""},
        {false, DeleteOutcome::Refused, std::nullopt, 2, ""},
    };
    for (const Case& c : cases) {
        // The cases have no names, so a failure is labelled with the position in the table,
        // counted from zero.
        const std::string what = std::to_string(&c - cases);
        settings.remove("Software\\Quellix", "12/15/2026");
        // Sets both fields in each round, so no case inherits the selectors of the one before it.
        layout.deleteConfirmed = c.layoutTells ? "#notes .done" : "";
        layout.deleteRefused = c.layoutTells ? "#notes .error" : "";
        page.deleteOutcome = c.told;
        page.removed = c.removed;

        const LayoutPassOutcome outcome = run(rows);

        EXPECT_TRUE(outcome.deletePressed) << what; // the list may change all the same
        EXPECT_EQ(outcome.deletedCount, c.counted) << what;
        EXPECT_EQ(counters.today(), c.counted) << what;
        EXPECT_EQ(outcome.problemReport(log.filePath()), c.report) << what;
    }
}

TEST_F(LayoutCheckPassTest, AnUnwritableLogDoesNotStopTheDeleting)
{
    // A folder in the log's place keeps the log from being written, even with full rights. The
    // assertion also needs the path to be free, so building the SpamLog must not have created the
    // file.
    ASSERT_EQ(::mkdir(log.filePath().c_str(), 0700), 0);
    const LayoutPassOutcome outcome = run({{"a", "cheap pills", "Eve", ""}});
    // The message is counted although its decision could not be logged: the log comes first, but
    // its failure does not end the pass.
    EXPECT_EQ(counters.today(), 1U);
    const std::string report = outcome.problemReport(log.filePath());
    // Searching from position 0 backwards finds the text just at the very start, so this tests for
    // a prefix. The reason in the brackets is left open because it is not fixed by the test.
    EXPECT_EQ(report.rfind("The log file \"" + log.filePath() + "\" could not be written (", 0), 0U) << report;
}

TEST(LayoutPassOutcome, NamesLongIdentitiesShortAndManyRowsByNumber)
{
    LayoutPassOutcome outcome;
    // The first field is the row's index counted from zero, and it goes unused in the text here
    // because the row has an identity to be named by.
    outcome.leftAlone.push_back({0, std::string(500, 'x'), RowLeftAloneReason::Changed});
    // Indexes 1 to 12 are told as row 2 to row 13. Ten are named, and the remaining two become "2
    // more".
    for (std::size_t n = 1; n <= 12; ++n)
        outcome.leftAlone.push_back({n, {}, RowLeftAloneReason::NoIdentity});
    // The rows are grouped by reason, and the groups do not follow the order of insertion: the
    // changed row was added first but is told last. Its 500 characters are cut to 80.
    EXPECT_EQ(outcome.problemReport("log.txt"),
              "The rows \"row 2\", \"row 3\", \"row 4\", \"row 5\", \"row 6\", \"row 7\", \"row 8\", \"row 9\", "
              "\"row 10\", \"row 11\" and 2 more have no identity: those spam messages were logged but not ticked, "
              "counted or deleted.\n"
              "The row \"" +
                  std::string(80, 'x') +
                  "\" no longer shows the title and sender judged: that spam message was logged but not ticked, "
                  "counted or deleted.");
}

} // namespace
} // namespace quellix::checking
