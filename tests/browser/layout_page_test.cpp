// SPDX-License-Identifier: GPL-3.0-or-later
// The browser reading, selecting and watching through a site layout in the real engine, on a
// small inbox of the tests' own whose rows do what is hard to make a real webmail do.
#include "browser/web_browser.h"
#include "support/event_loop.h"
#include "support/page_loads.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quellix::browser {
namespace {

using namespace std::chrono_literals;
using checking::RowSelectState;
using mailpage::LayoutRow;
using mailpage::SiteLayout;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// Tests that change the page load this file again for each case, so that selections, deletions and
// notices of one case don't reach the next.
const std::string kPage = std::string(QUELLIX_TEST_FIXTURES) + "/layout_inbox.html";

// Gives a fresh copy on each call, so a case can change one selector without touching the others.
// It leaves deleteConfirmed and deleteRefused alone, and a press through this layout therefore
// reports DeleteOutcome::NotTold.
SiteLayout fixtureLayout()
{
    SiteLayout layout;
    layout.name = "fixture";
    layout.inboxPage = {"body.mail table#list"};
    layout.signedOutPage = {"form#signin"};
    layout.list = "table#list";
    layout.rows = "table#list > tbody > tr.msg";
    layout.identityAttribute = "id";
    layout.titleText = "td.title";
    layout.senderText = "span.who";
    layout.senderAddress = "span.who";
    layout.senderAddressAttribute = "title";
    layout.selectGesture = mailpage::SelectGesture::Click;
    layout.selectTarget = "td.pick";
    layout.selectedRow = ".selected";
    layout.deleteControl = "#delete";
    layout.checkMailControl = "#check";
    // The notice's element is in the page even while it is hidden, so a match is not enough to
    // call the list busy: the notice has to be showing.
    layout.listBusy = "#notices .loading";
    // The watching depends on this flag: with it off, the same page and the same selectors give no
    // listSettled signal.
    layout.changesInPlace = true;
    return layout;
}

// A layout whose inbox is some other page.
SiteLayout otherLayout()
{
    // Differs from the fixture's layout only in its name and in how it recognises a page, so a
    // read that wrongly took it would show in the layout index.
    SiteLayout layout = fixtureLayout();
    layout.name = "other";
    layout.inboxPage = {"body.webmail table#messages"};
    layout.signedOutPage = {};
    return layout;
}

// Gives each test its own browser with the fixture page loaded, and helpers that ask the page
// itself what happened, so that the browser's reports can be compared with the page's own records.
class LayoutPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test's body from running on a page that never loaded.
        ASSERT_TRUE(pages.load([&] { browser.loadDocumentFromFile(kPage); }));
    }

    // Runs `script` in the page's own world and gives its value.
    QVariant evaluate(const std::string& script)
    {
        QVariant value;
        bool done = false;
        // The engine hands the result to a callback later, so the event loop has to run until the
        // callback sets `done`. A script that doesn't answer in time fails the test with its text
        // and yields an invalid QVariant.
        browser.page()->runJavaScript(QString::fromStdString(script), [&](const QVariant& result) {
            value = result;
            done = true;
        });
        EXPECT_TRUE(test::runUntil([&] { return done; })) << script;
        return value;
    }

    std::vector<std::string> strings(const std::string& script)
    {
        // A script value that is not a list converts to an empty list, and so gives an empty
        // vector.
        std::vector<std::string> found;
        for (const QVariant& item : evaluate(script).toList())
            found.push_back(item.toString().toStdString());
        return found;
    }

    // The rows shown selected, by their identities.
    std::vector<std::string> selectedRows()
    {
        // offsetParent is null for a row that is not rendered, so a row still marked selected but
        // hidden, by itself or by a part around it, is not counted.
        return strings("Array.from(document.querySelectorAll('#list tr.selected'))"
                       ".filter(function (row) { return row.offsetParent !== null; })"
                       ".map(function (row) { return row.id; })");
    }

    // The order matters: the browser is built on the gate and the page loads on the browser, and
    // destruction runs the other way round.
    OperationGate gate;
    WebBrowser browser{gate};
    test::PageLoads pages{browser};
};

// Titles are expected in lower case except for the Ä, while senders keep their capitals; markup
// characters and the no-break space come as entities. Rows with a shared or empty identity are
// read too, in page order, although selecting later refuses them.
TEST_F(LayoutPageTest, TheShownRowsAreReadInTheScannersForm)
{
    // The layout that doesn't fit stands first, so the expected index is 1; an index of 0 could
    // not be told from the one given when nothing matches.
    const std::vector<SiteLayout> layouts = {otherLayout(), fixtureLayout()};
    LayoutPageRead read = browser.readThroughLayouts(layouts);
    EXPECT_EQ(read.state, LayoutPageRead::State::Inbox);
    EXPECT_EQ(read.layout, 1u);
    EXPECT_FALSE(read.listBusy);
    ASSERT_TRUE(read.url.has_value());
    // A page loaded from a file has this address, and the watching tests expect the same one from
    // listSettled.
    EXPECT_EQ(*read.url, "about:blank");
    // Not the rows hidden by their own style, by the style sheet or by a part around them.
    EXPECT_THAT(
        read.rows,
        ElementsAre(LayoutRow{"m1", "lunch &amp; &lt;b&gt;friday&lt;/b&gt; Äbc", "Ann&nbsp;Sender", "ann@example.org"},
                    LayoutRow{"dup", "first of two", "Carol", ""}, LayoutRow{"dup", "second of two", "Carol", ""},
                    LayoutRow{"", "no identity", "Dave", ""}, LayoutRow{"m5", "redrawn when selected", "Eve", ""},
                    LayoutRow{"m6", "kept selected", "Fay", ""}, LayoutRow{"m7", "plain one", "Gus", ""}));

    // The page shows its loading notice: the list is busy; a hidden notice is none.
    evaluate("document.querySelector('#notices .loading').style.display = ''");
    read = browser.readThroughLayouts(layouts);
    EXPECT_TRUE(read.listBusy);
    // This hides the part around the notice while the notice's own style still shows it, so the
    // parents' visibility has to count as well.
    evaluate("document.getElementById('notices').style.display = 'none'");
    EXPECT_FALSE(browser.readThroughLayouts(layouts).listBusy);
}

// One set of layouts and what the fixture page must be recognised as through them.
struct RecognitionCase {
    const char* what;
    // A function rather than a list, so that the layouts are built when the case runs.
    std::function<std::vector<SiteLayout>()> layouts;
    LayoutPageRead::State state;
    // The position in the list of the layout that matched, or 0 when the page is unrecognised.
    std::size_t layout;
};

const RecognitionCase kRecognitionCases[] = {
    {"the first layout whose every inbox selector matches",
     [] {
         // The fitting layout is there twice, at 1 and 2: the answer 1 shows that the first match
         // wins.
         return std::vector<SiteLayout>{otherLayout(), fixtureLayout(), fixtureLayout()};
     },
     LayoutPageRead::State::Inbox, 1},
    {"one selector of the inbox missing is no inbox",
     [] {
         SiteLayout layout = fixtureLayout();
         // The selector already there still matches, so this case fails if a single match is taken
         // as enough.
         layout.inboxPage.push_back("#absent");
         return std::vector<SiteLayout>{layout};
     },
     LayoutPageRead::State::Unrecognised, 0},
    {"an inbox goes before an earlier layout's sign-in page",
     [] {
         SiteLayout signIn = otherLayout();
         // This selector fits the fixture's inbox, so layout 0 would pass as a sign-in page. The
         // answer has to be the inbox at 1, which means that the inboxes of the whole list are
         // tried before any sign-in page.
         signIn.signedOutPage = {"body.mail"};
         return std::vector<SiteLayout>{signIn, fixtureLayout()};
     },
     LayoutPageRead::State::Inbox, 1},
    {"a sign-in page when no inbox matches",
     [] {
         SiteLayout signIn = otherLayout();
         // Layout 0 has no sign-in selectors at all and must be passed over, which leaves this one
         // at 1.
         signIn.signedOutPage = {"body.mail", "a#delete"};
         return std::vector<SiteLayout>{otherLayout(), signIn};
     },
     LayoutPageRead::State::SignedOut, 1},
    {"no selectors describe no page",
     [] {
         SiteLayout layout = fixtureLayout();
         // "All selectors match" is trivially true of an empty list, so an empty list has to be
         // ruled out separately or it would fit whatever page is open.
         layout.inboxPage.clear();
         return std::vector<SiteLayout>{layout};
     },
     LayoutPageRead::State::Unrecognised, 0},
    {"a selector the engine cannot read matches nothing",
     [] {
         SiteLayout layout = fixtureLayout();
         // The first selector is not valid CSS and the second does match, so the bad one must
         // count as a failed match instead of being skipped or ending the read with an error.
         layout.inboxPage = {"table[", "body.mail"};
         return std::vector<SiteLayout>{layout};
     },
     LayoutPageRead::State::Unrecognised, 0},
};

TEST_F(LayoutPageTest, ThePageIsTheFirstLayoutsInboxOrElseItsSignInPage)
{
    // The cases share the page loaded by SetUp, since reading through layouts leaves it as it was.
    for (const RecognitionCase& test : kRecognitionCases) {
        SCOPED_TRACE(test.what);
        const LayoutPageRead read = browser.readThroughLayouts(test.layouts());
        EXPECT_EQ(read.state, test.state);
        EXPECT_EQ(read.layout, test.layout);
        if (read.state != LayoutPageRead::State::Inbox) {
            EXPECT_THAT(read.rows, IsEmpty());
        }
    }
}

// One request to select and delete, with what the report must say and what the page must have
// done.
struct SelectCase {
    const char* what;
    std::vector<std::string> userSelected; // rows the user selected before
    // Applied to a new copy of the fixture's layout before the page is read.
    std::function<void(SiteLayout&)> change;
    // identity, and the title as judged when it is not the row's own
    std::vector<std::pair<std::string, std::string>> requested;
    // One state for each request, in the order of the requests.
    std::vector<RowSelectState> states;
    // Rows still selected that were not requested. A single one is enough to stop the press.
    std::vector<std::string> stray;
    // Empty when nothing is pressed and the states or the stray rows already tell why; otherwise
    // kPressed or the reason given by the report.
    std::string notPressedBecause; // "pressed" when it must press
    std::vector<std::string> deleted;
    // What is still shown selected at the end. When the press is held back, the rows the check
    // selected must be let go again.
    std::vector<std::string> selectedAfter;
};

const auto kSame = [](SiteLayout&) {};
// Has to stand above the table, as does kSame: globals of one file are initialised from top to
// bottom, and the table copies both.
const std::string kPressed = "pressed";

// The delete is pressed only if each requested row is Selected, no stray row is left and the
// delete control is there and enabled. For m5 and m7, m5 comes back Changed because the page
// redraws it; m7 is Selected but is let go again, and nothing is deleted.
const SelectCase kSelectCases[] = {
    {"two rows",
     {},
     kSame,
     {{"m1", ""}, {"m7", ""}},
     {RowSelectState::Selected, RowSelectState::Selected},
     {},
     kPressed,
     {"m1", "m7"},
     {}},
    {"an identity two rows share",
     {},
     kSame,
     {{"dup", "first of two"}, {"m7", ""}},
     {RowSelectState::Missing, RowSelectState::Selected},
     {},
     "",
     {},
     {}},
    {"no identity", {}, kSame, {{"", "no identity"}}, {RowSelectState::Missing}, {}, "", {}, {}},
    {"hidden rows are no rows",
     {},
     kSame,
     {{"m2", "deleted a moment ago"}, {"m3", "hidden by the style sheet"}, {"m4", "in a hidden part"}},
     {RowSelectState::Missing, RowSelectState::Missing, RowSelectState::Missing},
     {},
     "",
     {},
     {}},
    {"a title other than judged", {}, kSame, {{"m7", "plain two"}}, {RowSelectState::Changed}, {}, "", {}, {}},
    {"a row the page redraws when selected",
     {},
     kSame,
     {{"m5", ""}, {"m7", ""}},
     {RowSelectState::Changed, RowSelectState::Selected},
     {},
     "",
     {},
     {}},
    {"a selection the page keeps", {"m6"}, kSame, {{"m1", ""}}, {RowSelectState::Selected}, {"m6"}, "", {}, {"m6"}},
    {"the user's other selection is let go",
     {"m7"},
     kSame,
     {{"m1", ""}},
     {RowSelectState::Selected},
     {},
     kPressed,
     {"m1"},
     {}},
    {"a row the user selected already stays selected",
     {"m1"},
     kSame,
     {{"m1", ""}},
     {RowSelectState::Selected},
     {},
     kPressed,
     {"m1"},
     {}},
    {"a disabled delete control",
     {},
     [](SiteLayout& layout) { layout.deleteControl = "#archive"; },
     {{"m1", ""}},
     {RowSelectState::Selected},
     {},
     "the delete control is disabled",
     {},
     {}},
    {"no delete control",
     {},
     [](SiteLayout& layout) { layout.deleteControl = "#absent"; },
     {{"m1", ""}},
     {RowSelectState::Selected},
     {},
     "the page has no delete control",
     {},
     {}},
    {"no target to select with",
     {},
     [](SiteLayout& layout) { layout.selectTarget = "td.absent"; },
     {{"m1", ""}},
     {RowSelectState::NotSelected},
     {},
     "",
     {},
     {}},
    {"the Control key held on the title",
     {},
     [](SiteLayout& layout) {
         // Gesture and target change together, the title cell taking the place of td.pick. The
         // page redraws m5 here too, so it is Changed and holds back the delete of m1.
         layout.selectGesture = mailpage::SelectGesture::ControlClick;
         layout.selectTarget = "td.title";
     },
     {{"m1", ""}, {"m5", ""}},
     {RowSelectState::Selected, RowSelectState::Changed},
     {},
     "",
     {},
     {}},
    {"the Control key held on the title, and delete",
     {},
     [](SiteLayout& layout) {
         layout.selectGesture = mailpage::SelectGesture::ControlClick;
         layout.selectTarget = "td.title";
     },
     {{"m1", ""}, {"m7", ""}},
     {RowSelectState::Selected, RowSelectState::Selected},
     {},
     kPressed,
     {"m1", "m7"},
     {}},
};

TEST_F(LayoutPageTest, OnlyExactlyTheJudgedRowsAreSelectedAndDeleted)
{
    for (const SelectCase& test : kSelectCases) {
        SCOPED_TRACE(test.what);
        // Selecting and deleting alter the page, so each case starts from a fresh load.
        ASSERT_TRUE(pages.load([&] { browser.loadDocumentFromFile(kPage); }));
        SiteLayout layout = fixtureLayout();
        test.change(layout);
        // Read before the user's rows are toggled, so the requests carry what was on the page
        // before any selection.
        const LayoutPageRead read = browser.readThroughLayouts(std::vector<SiteLayout>{layout});
        for (const std::string& id : test.userSelected)
            evaluate("toggle(document.getElementById('" + id + "'))");
        std::vector<checking::RowSelectRequest> requests;
        for (const auto& [identity, title] : test.requested) {
            // The row as it was read, where the request does not judge another title.
            std::string judged = title;
            std::string sender;
            // An empty title takes over the row's own. For m7 with "plain two" no row fits, so the
            // title stays as requested and the row must be reported Changed.
            for (const LayoutRow& row : read.rows)
                if (row.identity == identity && (title.empty() || row.title == title)) {
                    judged = title.empty() ? row.title : title;
                    sender = row.sender;
                }
            // A request that fits no row that was read, such as the hidden m2, has no sender to
            // copy and gets this one.
            requests.push_back({identity, judged, sender.empty() ? "Bob" : sender});
        }

        const checking::RowSelectReport report = browser.selectRowsAndPress(layout, requests);
        EXPECT_THAT(report.states, ElementsAreArray(test.states));
        EXPECT_THAT(report.straySelected, ElementsAreArray(test.stray));
        EXPECT_EQ(report.pressed, test.notPressedBecause == kPressed);
        EXPECT_EQ(report.notPressedBecause, test.notPressedBecause == kPressed ? "" : test.notPressedBecause);
        // Only what was pressed is reported removed, and that is exactly what the page deleted.
        EXPECT_THAT(report.removed, UnorderedElementsAreArray(test.deleted));
        // The page keeps its own record of what it deleted, so a report that claims too much or
        // too little fails here or in the check before it.
        EXPECT_THAT(strings("record.deleted"), UnorderedElementsAreArray(test.deleted));
        EXPECT_THAT(selectedRows(), UnorderedElementsAreArray(test.selectedAfter));
        // Selecting never opened a message.
        EXPECT_THAT(strings("record.opened"), IsEmpty());
    }
}

struct DeleteOutcomeCase {
    const char* what;
    // Runs in the same script as the setting of deleteAnswer and right after it, so it can also
    // change the delay or put up a notice before the press.
    std::string before; // run in the page before the check selects
    std::string answer; // how the page answers the delete
    checking::DeleteOutcome outcome;
};

// Only a notice that appears after the press counts as the answer. An earlier confirmation that
// stays hides the new one, which gives NoAnswer; one removed after 300 ms leaves time within the
// bound for the delete's own.
const DeleteOutcomeCase kDeleteOutcomeCases[] = {
    {"a confirmation", "", "confirm", checking::DeleteOutcome::Confirmed},
    {"a refusal", "", "refuse", checking::DeleteOutcome::Refused},
    {"no answer", "", "", checking::DeleteOutcome::NoAnswer},
    {"a confirmation after the bound", "deleteAnswerDelay = 3000", "confirm", checking::DeleteOutcome::NoAnswer},
    {"the rows shown again", "", "rows-back", checking::DeleteOutcome::RowsBack},
    {"a sign-in page", "", "sign-in", checking::DeleteOutcome::PageLeft},
    // A notice there at the press tells nothing of it.
    {"a refusal from before", "notice('error', 'Earlier')", "confirm", checking::DeleteOutcome::Confirmed},
    {"a confirmation from before that stays", "notice('done', 'Earlier')", "confirm",
     checking::DeleteOutcome::NoAnswer},
    // One that goes is waited for, so that the delete's own can show.
    {"a confirmation from before that goes", "var n = notice('done', 'Earlier'); setTimeout(() => n.remove(), 300)",
     "confirm", checking::DeleteOutcome::Confirmed},
};

// Pressed and removed are the same in each case, even for a refusal or for rows shown again: they
// tell what left the list at the press, while deleteOutcome tells how the site answered.
TEST_F(LayoutPageTest, ADeleteOnALayoutThatTellsItsOutcomeWaitsForTheSite)
{
    SiteLayout layout = fixtureLayout();
    // Naming the two notices is what makes the browser wait for an answer after the press.
    layout.deleteConfirmed = "#notices .done";
    layout.deleteRefused = "#notices .error";
    // Long enough for the notice that goes after 300 ms, and short enough that the answer delayed
    // by 3000 ms comes too late and counts as none.
    browser.setDeleteOutcomeBound(1500ms);
    for (const DeleteOutcomeCase& test : kDeleteOutcomeCases) {
        SCOPED_TRACE(test.what);
        ASSERT_TRUE(pages.load([&] { browser.loadDocumentFromFile(kPage); }));
        evaluate("deleteAnswer = '" + test.answer + "';" + test.before);
        const std::vector<checking::RowSelectRequest> requests = {
            {"m1", "lunch &amp; &lt;b&gt;friday&lt;/b&gt; Äbc", "Ann&nbsp;Sender"},
            {"m7", "plain one", "Gus"}};
        const checking::RowSelectReport report = browser.selectRowsAndPress(layout, requests);
        EXPECT_TRUE(report.pressed);
        EXPECT_THAT(report.removed, ElementsAre("m1", "m7"));
        EXPECT_EQ(report.deleteOutcome, test.outcome);
    }

    // Without those notices the press is not waited on: the rows gone right after it tell.
    ASSERT_TRUE(pages.load([&] { browser.loadDocumentFromFile(kPage); }));
    // The page would refuse, but a layout that names no notices has nothing to read that from, so
    // the outcome must be NotTold.
    evaluate("deleteAnswer = 'refuse'");
    const checking::RowSelectReport report =
        browser.selectRowsAndPress(fixtureLayout(),
                                   std::vector<checking::RowSelectRequest>{{"m7", "plain one", "Gus"}});
    EXPECT_THAT(report.removed, ElementsAre("m7"));
    EXPECT_EQ(report.deleteOutcome, checking::DeleteOutcome::NotTold);
}

// A request for m1 lets go of the user's m7, but an empty list of requests must return before it
// touches any selection.
TEST_F(LayoutPageTest, NothingRequestedLeavesTheUsersSelection)
{
    evaluate("toggle(document.getElementById('m7'))");
    const checking::RowSelectReport report = browser.selectRowsAndPress(fixtureLayout(), {});
    EXPECT_THAT(report.states, IsEmpty());
    EXPECT_FALSE(report.pressed);
    EXPECT_THAT(selectedRows(), ElementsAre("m7"));
}

TEST_F(LayoutPageTest, ClickFirstMatchClicksTheFirstElementTheSelectorMatches)
{
    // The selector holds both kinds of quotes, so it works only if it reaches the engine
    // unaltered. It also lists two alternatives, yet a single click must be counted.
    EXPECT_TRUE(browser.clickFirstMatch("#check2, a[data-label='say \"hi\"']"));
    EXPECT_EQ(evaluate("record.checked").toInt(), 1);
    EXPECT_FALSE(browser.clickFirstMatch("#absent"));
    // An invalid selector is answered like one that matches nothing, with false.
    EXPECT_FALSE(browser.clickFirstMatch("a[')"));
    // Still 1: neither of the failed calls clicked anything.
    EXPECT_EQ(evaluate("record.checked").toInt(), 1);
}

// Collects the addresses that listSettled reports, in order, so that tests can count the signals
// as well as wait for them.
class ListWatchTest : public LayoutPageTest {
protected:
    // Doesn't call the base SetUp, so no page is loaded yet: each test sets the watched layouts
    // first and then loads.
    void SetUp() override
    {
        connection = QObject::connect(&browser, &WebBrowser::listSettled,
                                      [this](const QString& url) { settled.push_back(url.toStdString()); });
    }
    // `settled` belongs to this class and is destroyed before the base's browser, so the
    // connection has to go first or a late signal would write into a dead vector.
    void TearDown() override { QObject::disconnect(connection); }

    void load(const std::string& path)
    {
        ASSERT_TRUE(pages.load([&] { browser.loadDocumentFromFile(path); }));
    }

    QMetaObject::Connection connection;
    std::vector<std::string> settled;
};

// The expected number of signals grows by one at each stage: 1 after the load, 2 after the redrawn
// row, 3 after the run of added rows, 4 after the notice goes, and still 4 on the next page.
TEST_F(ListWatchTest, AListChangedInPlaceSettlesOnceAfterEachChange)
{
    browser.setWatchedLayouts({otherLayout(), fixtureLayout()});
    load(kPage);
    // Waits for the signal, then runs one second more, because a second signal for the same change
    // would only show up later.
    ASSERT_TRUE(test::runUntil([&] { return !settled.empty(); }, 5s));
    test::runFor(1s);
    EXPECT_THAT(settled, ElementsAre("about:blank"));
    // Counts page loads, which changes made in place must not add to.
    EXPECT_EQ(pages.count(), 1u);

    // Attributes are no change of the list: the page's own selecting and the program's.
    evaluate("toggle(document.getElementById('m7')); document.getElementById('m1').className += ' flagged'");
    const std::vector<checking::RowSelectRequest> requests = {{"m5", "redrawn when selected", "Eve"}};
    // Selecting m5 makes the page redraw its title, so the row is Changed and nothing is pressed,
    // but the redraw is a real change of the list and gives the second signal.
    EXPECT_FALSE(browser.selectRowsAndPress(fixtureLayout(), requests).pressed);
    // (The redrawn title is a change, which the watching sees once.)
    ASSERT_TRUE(test::runUntil([&] { return settled.size() >= 2; }, 5s));
    test::runFor(1s);
    EXPECT_EQ(settled.size(), 2u);

    // While the list keeps changing it is not ready; once it stays still, it is, once.
    for (int change = 0; change < 20; ++change) {
        // Twenty rows are added 100 ms apart, so the list is never still for long during some two
        // seconds. Each change has to start the quiet time anew, or a signal would come in the
        // middle.
        evaluate("var row = document.getElementById('m7').cloneNode(true); row.id = 'n" + std::to_string(change) +
                 "'; document.querySelector('#list tbody').appendChild(row)");
        test::runFor(100ms);
    }
    EXPECT_EQ(settled.size(), 2u);
    ASSERT_TRUE(test::runUntil([&] { return settled.size() >= 3; }, 5s));
    test::runFor(1s);
    EXPECT_EQ(settled.size(), 3u);
    // The 7 rows shown at first and the 20 copies make 27.
    EXPECT_EQ(browser.readThroughLayouts(std::vector<SiteLayout>{fixtureLayout()}).rows.size(), 27u);

    // The list is busy: it settles only once its loading notice is gone.
    evaluate("document.querySelector('#notices .loading').style.display = '';"
             "document.querySelector('#list tbody').appendChild(document.createElement('tr'))");
    test::runFor(1s);
    EXPECT_EQ(settled.size(), 3u);
    // This changes a style and not the list, so the change made under the notice must still be
    // remembered and reported once the notice is hidden.
    evaluate("document.querySelector('#notices .loading').style.display = 'none'");
    ASSERT_TRUE(test::runUntil([&] { return settled.size() >= 4; }, 5s));

    // The next page is another: the list of the one before is watched no more.
    load(std::string(QUELLIX_TEST_FIXTURES) + "/inbox.html");
    // A change on a page that fits none of the watched layouts; a watch left over from the page
    // before would show as a fifth signal.
    evaluate("document.body.appendChild(document.createElement('p'))");
    test::runFor(1s);
    EXPECT_EQ(settled.size(), 4u);
    EXPECT_EQ(pages.count(), 2u);
}

// Three ways not to be watched: no layouts at all, a layout that fits but does not change in
// place, and one that changes in place but describes another page.
TEST_F(ListWatchTest, APageThatIsNoWatchedListInPlaceIsNotWatched)
{
    SiteLayout loadsPages = fixtureLayout();
    loadsPages.changesInPlace = false;
    for (const std::vector<SiteLayout>& watched :
         {std::vector<SiteLayout>{}, std::vector<SiteLayout>{loadsPages}, std::vector<SiteLayout>{otherLayout()}}) {
        browser.setWatchedLayouts(watched);
        load(kPage);
        // The same kind of change that gives a signal on a watched list.
        evaluate("document.querySelector('#list tbody').appendChild(document.createElement('tr'))");
        // There is no event to wait for when nothing should happen, so the test runs for a fixed
        // time. `settled` is not emptied between rounds, so one signal fails the later rounds too.
        test::runFor(800ms);
        EXPECT_THAT(settled, IsEmpty());
    }
}

} // namespace
} // namespace quellix::browser
