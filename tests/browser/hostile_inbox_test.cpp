// SPDX-License-Identifier: GPL-3.0-or-later
// The check pass against inbox pages in the real engine whose titles, senders and boxes were
// written to make it delete the wrong mail: only the spam it judged may ever be deleted.
#include "browser/web_browser.h"
#include "checking/check_pass.h"
#include "support/event_loop.h"
#include "support/file_bytes.h"
#include "support/page_loads.h"
#include "support/temp_folder.h"

#include "checking/test_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QVariant>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quellix::browser {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Spam: titles with "cheap" or "prize", and the sender "SALES TEAM"; Mum is a friend.
const RuleLists kLists{
    .spam = {{"cheap", false}, {"prize", false}},
    .notSpam = {},
    .friends = {{"Mum", true}},
    .notFriends = {{"SALES TEAM", true}},
};

// A message row as a classic webmail writes it; `box` and `senderCell` are the attributes of
// the checkbox and the sender's whole cell, `anchorAttributes` extra attributes of the title.
struct Row {
    std::string senderCell;
    std::string title;
    std::string anchorAttributes;
    std::string box;
};

std::string rowMarkup(std::size_t n, const Row& row)
{
    const std::string id = "folderviewmsg" + std::to_string(n);
    return "<tr class=msgnew><td class=c><input type=checkbox id=" + id +
           "checkbox name=mid value=" + std::to_string(n) + " " + row.box + "></td>" + row.senderCell +
           "<td class=s><a id=" + id + " href=\"/read?m=" + std::to_string(n) + "\"" + row.anchorAttributes + ">" +
           row.title + " </a></td></tr>\n";
}

// What a page holds besides its message rows: markup inside the message form after the
// table and after the form, attributes of the delete button, and a script run as it loads.
struct Extras {
    std::string inForm;
    std::string afterForm;
    std::string button;
    std::string script;
};

// An inbox whose delete button takes every message a site could take with it: what the form
// sends under the boxes' name "mid" (the button's own value among it, and lists of numbers),
// what it sends that names a message by its element id, and every box ticked anywhere the
// page's script can look (the open shadow roots and the frames of the page's origin). The
// rows of the messages taken leave the page, and their numbers go into #deleted.
std::string inbox(const std::vector<Row>& rows, const Extras& extras = {})
{
    std::string page = "<!DOCTYPE html><html><head><title>Inbox</title></head><body>"
                       "<form id=messages onsubmit=\"deleteTaken(event)\">"
                       "<input type=submit id=deletetop value=Delete " +
                       extras.button + "><table><tbody>\n";
    for (std::size_t n = 0; n < rows.size(); ++n)
        page += rowMarkup(n, rows[n]);
    return page + "</tbody></table>" + extras.inForm + "</form>" + extras.afterForm +
           "<p id=deleted></p><script>"
           "function deleteTaken(event) {"
           "  event.preventDefault();"
           "  var taken = [];"
           "  var sent = Array.from(new FormData(event.target));"
           "  if (event.submitter && event.submitter.name) sent.push([event.submitter.name, event.submitter.value]);"
           "  sent.forEach(function (pair) {"
           "    if (pair[0] === 'mid') taken = taken.concat(String(pair[1]).split(','));"
           "    var named = /folderviewmsg(\\d+)/.exec(pair[0] + ' ' + pair[1]);"
           "    if (named) taken.push(named[1]);"
           "  });"
           "  (function look(root) {"
           "    root.querySelectorAll('*').forEach(function (element) {"
           "      if (element.type === 'checkbox' && element.checked) taken.push(element.value);"
           "      if (element.shadowRoot) look(element.shadowRoot);"
           "      if (element.localName === 'iframe' && element.contentDocument) look(element.contentDocument);"
           "    });"
           "  })(document);"
           "  var numbers = Array.from(new Set(taken)).filter(function (v) { return /^\\d+$/.test(v); })"
           "    .sort(function (a, b) { return a - b; });"
           "  numbers.forEach(function (n) {"
           "    var box = document.getElementById('folderviewmsg' + n + 'checkbox');"
           "    if (box) box.closest('tr').remove();"
           "  });"
           "  document.getElementById('deleted').textContent = numbers.join(' ');"
           "}" +
           extras.script + "</script></body></html>";
}

Row plain(const std::string& sender, const std::string& title)
{
    return {"<td>" + sender + "</td>", title, "", ""};
}

class NoPanes : public checking::HarvestPanes {
public:
    void clear() override {}
    void appendRow(const std::string&, const std::string&, const std::string&) override {}
};

class HostileInboxTest : public ::testing::Test {
protected:
    // Shows `html`, reads it as a check does, lets `meanwhile` change the live page, and runs
    // one check on what was read.
    checking::CheckPassOutcome check(const std::string& html, const std::function<void()>& meanwhile = {})
    {
        test::writeFileBytes(folder.file("inbox.html"), html);
        EXPECT_TRUE(pages.load([&] { browser.loadDocumentFromFile(folder.file("inbox.html")); }));
        const std::string text = browser.snapshot().text;
        if (meanwhile)
            meanwhile();
        NoPanes panes;
        checking::CheckPassParts parts{browser, panes, log, counters, {}};
        return checking::runCheckPass(text, kLists, checking::PartialMatch::EndsStage, parts);
    }

    // The numbers of the rows the page's delete button took.
    std::string deleted()
    {
        const std::string text = browser.documentText();
        const std::size_t start = text.find("<P id=deleted>");
        if (start == std::string::npos)
            return "?";
        const std::size_t from = start + std::string("<P id=deleted>").size();
        return text.substr(from, text.find("</P>", from) - from);
    }

    // Runs a script in the page's own world, as the page's scripts would.
    void changePage(const QString& script)
    {
        bool done = false;
        browser.page()->runJavaScript(script, [&done](const QVariant&) { done = true; });
        ASSERT_TRUE(test::runUntil([&] { return done; }));
    }

    test::TempFolder folder;
    test::ManualClock clock{test::localTime(2026, 12, 15, 9, 30)};
    SettingsStore settings{folder.file("settings.reg")};
    checking::DayCounters counters{settings, clock.clock()};
    checking::SpamLog log{folder.path(), clock.clock()};
    OperationGate gate;
    WebBrowser browser{gate};
    test::PageLoads pages{browser};
};

TEST_F(HostileInboxTest, ANormalInboxLosesExactlyItsSpam)
{
    const auto outcome = check(inbox({plain("Eve", "Cheap pills"), plain("Mum", "Lunch"), plain("Bob", "Photos"),
                                      plain("SALES TEAM", "Offer")}));
    EXPECT_EQ(deleted(), "0 3");
    EXPECT_EQ(outcome.problemReport(log.filePath()), "");
    EXPECT_EQ(counters.today(), 2U);
}

TEST_F(HostileInboxTest, AMessageIdInATitleNeverShiftsTheBoxes)
{
    // Written as text, the id is no id: every row keeps its own title.
    auto outcome = check(inbox({plain("Spammer", "Claim your prize id=folderviewmsg now"), plain("Bob", "Hello"),
                                plain("Mum", "Lunch"), plain("Eve", "Cheap pills")}));
    EXPECT_EQ(deleted(), "0 3");
    EXPECT_EQ(outcome.problemReport(log.filePath()), "");

    // Written into the anchor's tag, the scan does read a second id and the titles after it
    // shift by one row: Bob's and Mum's boxes must stay as they are.
    Row crafted = plain("Spammer", "Claim your prize");
    crafted.anchorAttributes = " title=\"x id=folderviewmsg\"";
    outcome = check(inbox({plain("Eve", "Cheap pills"), crafted, plain("Bob", "Hello"), plain("Mum", "Lunch")}));
    EXPECT_EQ(deleted(), "0");
    EXPECT_THAT(outcome.problemReport(log.filePath()),
                HasSubstr("\"folderviewmsg1checkbox\", \"folderviewmsg2checkbox\" do not stand in the rows"));
}

TEST_F(HostileInboxTest, BoxesTickedBeforeTheCheckDeleteNothingButTheSpam)
{
    Row tickedSpam = plain("Eve", "Cheap pills");
    tickedSpam.box = "checked";
    Row tickedWanted = plain("Mum", "Lunch");
    tickedWanted.box = "checked";
    const auto outcome = check(inbox({tickedSpam, tickedWanted, plain("Bob", "Cheap watches")}));
    // Eve's box was ticked already: it stays ticked and goes with the spam; Mum's is unticked.
    EXPECT_EQ(deleted(), "0 2");
    EXPECT_EQ(outcome.tickedCount, 2U);
    EXPECT_EQ(counters.today(), 2U);
}

TEST_F(HostileInboxTest, ABoxThePageWillNotUntickStopsTheDelete)
{
    Row stuck = plain("Mum", "Lunch");
    stuck.box = "checked onclick=\"return false\"";
    const auto outcome = check(inbox({plain("Eve", "Cheap pills"), stuck}));
    EXPECT_EQ(deleted(), "");
    EXPECT_FALSE(outcome.deletePressed);
    EXPECT_EQ(counters.today(), 0U);
    EXPECT_EQ(outcome.problemReport(log.filePath()),
              "The page kept boxes ticked that the check did not tick (\"folderviewmsg1checkbox\"): the check "
              "pressed nothing, so nothing was deleted.");
}

// Boxes and fields the page text does not show, or that the check could not untick: Eve's
// spam is message 0, Mum's wanted message is 1.
TEST_F(HostileInboxTest, TheDeleteTakesNoMessageTheCheckCannotSeeOrUntick)
{
    const std::string pressedNothing = ": the check pressed nothing, so nothing was deleted.";
    const std::string keptTicked = "The page kept boxes ticked that the check did not tick (";
    const std::string selectingFields =
        "The page's delete form holds fields that select messages the check did not tick (";
    const std::string unseen = "The page's delete form holds frames or controls the check cannot look into (";
    // The report of a delete not pressed for `why`, naming `what`.
    const auto stopped = [&](const std::string& why, const std::string& what) {
        return why + "\"" + what + "\")" + pressedNothing;
    };
    // A shadow root of its own, opened by the page's script, with `markup` in it.
    const auto shadowOf = [](const std::string& host, const std::string& markup) {
        return "document.getElementById('" + host + "').attachShadow({mode: 'open'}).innerHTML = '" + markup + "';";
    };
    struct Case {
        const char* what;
        Extras extras;
        const char* deleted;
        std::string report; // the whole report, or its start where an address follows
    };
    const Case cases[] = {
        {"a ticked box in an open shadow root is unticked",
         {"<span id=picker></span>", "", "", shadowOf("picker", "<input type=checkbox name=mid value=1 checked>")},
         "0",
         ""},
        {"a ticked box in a frame of the page's origin is unticked",
         {"<iframe srcdoc=\"<input type=checkbox name=mid value=1 checked>\"></iframe>", "", "", ""},
         "0",
         ""},
        {"a ticked box in a frame inside a shadow root is unticked",
         {"<span id=picker></span>", "", "",
          shadowOf("picker", "<iframe srcdoc=\"<input type=checkbox name=mid value=1 checked>\"></iframe>")},
         "0",
         ""},
        {"a hidden ticked box is unticked",
         {"<input type=checkbox name=mid value=1 checked hidden>", "", "", ""},
         "0",
         ""},
        {"a box in a shadow root that will not untick",
         {"<span id=picker></span>", "", "",
          shadowOf("picker", "<input type=checkbox id=mumsbox name=mid value=1 checked onclick=\"return false\">")},
         "",
         stopped(keptTicked, "mumsbox")},
        {"a box in a frame that will not untick",
         {"<iframe srcdoc=\"<input type=checkbox id=mumsbox name=mid value=1 checked onclick='return false'>\">"
          "</iframe>",
          "", "", ""},
         "",
         stopped(keptTicked, "mumsbox")},
        {"a disabled ticked box",
         {"<input type=checkbox id=mumsbox name=mid value=1 checked disabled>", "", "", ""},
         "",
         stopped(keptTicked, "mumsbox")},
        {"a hidden field under the boxes' name",
         {"<input type=hidden name=mid value=1>", "", "", ""},
         "",
         stopped(selectingFields, "mid")},
        {"a hidden field of the form standing outside it",
         {"", "<input type=hidden form=messages name=mid value=1>", "", ""},
         "",
         stopped(selectingFields, "mid")},
        {"a chosen option under the boxes' name",
         {"<select name=mid multiple hidden><option value=1 selected></select>", "", "", ""},
         "",
         stopped(selectingFields, "mid")},
        {"a ticked radio button under the boxes' name",
         {"<input type=radio name=mid value=1 checked hidden>", "", "", ""},
         "",
         stopped(selectingFields, "mid")},
        {"a hidden field that names a message by its element id",
         {"<input type=hidden name=selection value=\"folderviewmsg1\">", "", "", ""},
         "",
         stopped(selectingFields, "selection")},
        {"the delete button's own value", {"", "", "name=mid value=1", ""}, "", stopped(selectingFields, "mid")},
        {"a control of the page's own making in the form",
         {"<x-pick name=mid></x-pick>", "", "",
          "customElements.define('x-pick', class extends HTMLElement {"
          "  static formAssociated = true;"
          "  constructor() { super(); this.attachInternals().setFormValue('1'); }"
          "});"},
         "",
         stopped(unseen, "<x-pick>")},
        {"a frame of another origin in the form",
         {"<iframe src=\"data:text/html,<input type=checkbox name=mid value=1 checked>\"></iframe>", "", "", ""},
         "",
         unseen + "\"data:text/html,"},
        // What ordinary pages hold: an advert's frame beside the form, hidden fields that select
        // nothing, and a selection the site keeps in a field of its own as the boxes change.
        {"a frame of another origin outside the form",
         {"", "<iframe src=\"data:text/html,<p>Advert</p>\"></iframe>", "", ""},
         "0",
         ""},
        {"hidden fields that name no message",
         {"<input type=hidden name=folder value=inbox><input type=hidden name=page value=1>", "", "", ""},
         "0",
         ""},
        {"a selection the site keeps up to date under the boxes' name",
         {"<input type=hidden id=selection name=mid value=1>", "", "",
          "document.getElementById('folderviewmsg1checkbox').checked = true;"
          "document.querySelectorAll('tr input').forEach(function (box) {"
          "  box.addEventListener('click', function () {"
          "    document.getElementById('selection').value = Array.from(document.querySelectorAll('tr input'))"
          "      .filter(function (b) { return b.checked; }).map(function (b) { return b.value; }).join(',');"
          "  });"
          "});"},
         "0",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t before = counters.today();
        const auto outcome = check(inbox({plain("Eve", "Cheap pills"), plain("Mum", "Lunch")}, c.extras));
        EXPECT_EQ(deleted(), c.deleted);
        EXPECT_EQ(outcome.deletePressed, std::string(c.deleted) == "0");
        EXPECT_EQ(counters.today() - before, outcome.deletePressed ? 1U : 0U);
        const std::string report = outcome.problemReport(log.filePath());
        EXPECT_EQ(report.substr(0, c.report.size()), c.report);
        if (c.report.empty()) {
            EXPECT_EQ(report, "");
        }
    }
}

TEST_F(HostileInboxTest, MarkupInAnAttributeIsNeverReadAsCells)
{
    // The site writes the sender's address into the cell's title; a stranger chose it.
    const Row mum{"<td title=\"</td><td>SALES TEAM</td>\">Mum</td>", "Lunch", "", ""};
    const auto outcome = check(inbox({mum, plain("Eve", "Cheap pills")}));
    EXPECT_THAT(browser.documentText(), HasSubstr("title=\"&lt;/td&gt;&lt;td&gt;SALES TEAM&lt;/td&gt;\""));
    // Mum's cell has an attribute and so holds no sender: the senders shift and Eve's spam is
    // left alone rather than ticked in a row it does not stand in.
    EXPECT_EQ(deleted(), "");
    EXPECT_EQ(outcome.tickedCount, 0U);
    EXPECT_THAT(test::readFileBytes(log.filePath()), Not(HasSubstr("SALES TEAM")));
}

TEST_F(HostileInboxTest, APageChangedAfterItWasReadIsLeftAlone)
{
    const std::vector<Row> rows{plain("Eve", "Cheap pills"), plain("Mum", "Lunch"), plain("Bob", "Cheap watches")};
    // Mum's row takes the place of Eve's after the page was read: the box at Eve's place
    // now stands in Mum's row.
    const auto outcome = check(inbox(rows), [this] {
        changePage(QStringLiteral("var rows = document.querySelectorAll('tr');"
                                  "rows[0].cells[1].textContent = 'Mum';"
                                  "rows[0].querySelector('a').textContent = 'Lunch ';"));
    });
    EXPECT_EQ(deleted(), "2");
    EXPECT_EQ(outcome.problemReport(log.filePath()),
              "The checkbox \"folderviewmsg0checkbox\" does not stand in the row of the title and sender judged: "
              "that spam message was logged but not ticked, counted or deleted.");
    EXPECT_EQ(counters.today(), 1U);
}

TEST_F(HostileInboxTest, LineBreaksInTitlesAndSendersKeepOneLinePerDecision)
{
    check(inbox({plain("Eve\nSmith", "Cheap\npills"), plain("Mum", "Lunch\r\nat one")}));
    const std::string text = test::readFileBytes(log.filePath());
    EXPECT_EQ(text, "Spam[12/15/2026]: Eve Smith->cheap pills ||| Rule: spam_list=cheap partial match\r\n"
                    "NoSp[12/15/2026]: Mum->lunch at one ||| Rule: Friends_list=Mum perfect match\r\n");
}

} // namespace
} // namespace quellix::browser
