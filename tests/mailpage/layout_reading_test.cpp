// SPDX-License-Identifier: GPL-3.0-or-later
// Saved pages read through site layouts: which layout's inbox or sign-in page a page is, and
// the rows of Roundcube's two skins, hostile ones among them, as the check would judge them.
#include "mailpage/layout_reading.h"

#include "mailpage/layout_selectors.h"
#include "mailpage/scan_budget.h"
#include "support/file_bytes.h"
#include "support/inbox_page_text.h"
#include "support/roundcube_page_text.h"
#include "text/ascii_case.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::mailpage {
namespace {

using test::RoundcubeMessage;
using test::RoundcubeSkin;
using Rows = std::vector<LayoutRow>;

constexpr RoundcubeSkin kSkins[] = {RoundcubeSkin::Elastic, RoundcubeSkin::Larry};

std::string skinName(RoundcubeSkin skin)
{
    return skin == RoundcubeSkin::Elastic ? "elastic" : "larry";
}

} // namespace

void PrintTo(const PageRecognition& recognition, std::ostream* out)
{
    constexpr const char* kStates[] = {"unrecognised", "inbox", "signed out"};
    *out << kStates[static_cast<int>(recognition.state)] << " of layout " << recognition.layout;
}

namespace {

Rows readRows(std::string_view page, const SiteLayout& layout)
{
    return readLayoutRows(PageTree(page), layout);
}

TEST(LayoutReadingTest, TheShippedRoundcubeLayoutsUseOnlyUnderstoodSelectors)
{
    for (const RoundcubeSkin skin : kSkins)
        EXPECT_EQ(selectorProblem(test::roundcubeLayout(skin)), std::nullopt) << skinName(skin);
}

TEST(LayoutReadingTest, ALayoutsSelectorProblemNamesItsKey)
{
    struct Case {
        void (*spoil)(SiteLayout&);
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {[](SiteLayout& l) { l.titleText = "a:hover > span"; },
         "\"title\": unsupported selector ':hover' in \"a:hover > span\""},
        {[](SiteLayout& l) { l.inboxPage.push_back("#x + p"); }, "\"inbox\": unsupported combinator '+' in \"#x + p\""},
        {[](SiteLayout& l) { l.inboxPage.clear(); }, "\"inbox\": no selector given"},
        {[](SiteLayout& l) { l.signedOutPage = {"[x"}; },
         "\"signedOut\": malformed selector \"[x\": '[' is not closed"},
        {[](SiteLayout& l) { l.rows.clear(); }, "\"rows\": the selector is empty"},
        {[](SiteLayout& l) { l.selectTarget = "td >"; },
         "\"select.target\": malformed selector \"td >\": nothing after '>'"},
        {[](SiteLayout& l) { l.senderAddress.clear(); }, "\"senderAddress.element\": the selector is empty"},
        {[](SiteLayout& l) { l.deleteControl = " "; }, "\"delete\": the selector is empty"},
        {[](SiteLayout& l) { l.deleteRefused = "#messagestack >"; },
         "\"deleteOutcome.refused\": malformed selector \"#messagestack >\": nothing after '>'"},
        // Either notice alone cannot tell the outcome.
        {[](SiteLayout& l) { l.deleteConfirmed.clear(); }, "\"deleteOutcome.confirmed\": the selector is empty"},
        // What a check can do without may be left out.
        {[](SiteLayout& l) {
             l.signedOutPage.clear();
             l.senderAddress.clear();
             l.senderAddressAttribute.clear();
             l.checkMailControl.clear();
             l.listBusy.clear();
             l.deleteConfirmed.clear();
             l.deleteRefused.clear();
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SiteLayout layout = test::roundcubeLayout(RoundcubeSkin::Elastic);
        c.spoil(layout);
        EXPECT_EQ(selectorProblem(layout), c.problem);
    }
}

TEST(LayoutReadingTest, APageIsTheFirstLayoutsInboxElseTheFirstOnesSignInPage)
{
    const SiteLayout elastic = test::roundcubeLayout(RoundcubeSkin::Elastic);
    const SiteLayout larry = test::roundcubeLayout(RoundcubeSkin::Larry);
    SiteLayout blind = elastic; // one that cannot tell a sign-in page
    blind.signedOutPage.clear();
    SiteLayout broken = elastic; // one whose inbox selector cannot be read
    broken.inboxPage = {"table#messagelist:hover"};

    const std::vector<RoundcubeMessage> one = {{20, "Ann", "ann@example.org", "Hi"}};
    const std::string elasticInbox = test::roundcubeInboxText(RoundcubeSkin::Elastic, one);
    const std::string larryInbox = test::roundcubeInboxText(RoundcubeSkin::Larry, one);
    SiteLayout signInOnly = elastic; // one whose inbox no page is
    signInOnly.inboxPage = {"#no-such-list"};
    signInOnly.signedOutPage = {"#rcmloginuser"};
    // A page that is one layout's sign-in page and another's inbox at once.
    const std::string both = "<INPUT id=rcmloginuser>" + elasticInbox;
    using State = PageRecognition::State;
    struct Case {
        std::string name;
        std::string page;
        std::vector<SiteLayout> layouts;
        PageRecognition expected;
    };
    const Case cases[] = {
        {"elastic inbox", elasticInbox, {elastic, larry}, {State::Inbox, 0}},
        {"larry inbox", larryInbox, {elastic, larry}, {State::Inbox, 1}},
        {"elastic sign-in", test::roundcubeLoginText(RoundcubeSkin::Elastic), {elastic, larry}, {State::SignedOut, 0}},
        {"larry sign-in", test::roundcubeLoginText(RoundcubeSkin::Larry), {elastic, larry}, {State::SignedOut, 1}},
        {"an inbox before a sign-in page", both, {signInOnly, elastic}, {State::Inbox, 1}},
        {"a sign-in page", both, {signInOnly}, {State::SignedOut, 0}},
        {"the first of two", elasticInbox, {broken, elastic, elastic}, {State::Inbox, 1}},
        {"no sign-in selectors", test::roundcubeLoginText(RoundcubeSkin::Elastic), {blind}, {}},
        {"a classic page", test::inboxPageText({{"Ann", "Hi"}}), {elastic, larry}, {}},
        {"no layouts", elasticInbox, {}, {}},
        {"an empty page", "", {elastic, larry}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recognise(PageTree(c.page), c.layouts), c.expected) << c.name;
}

// The rows as Roundcube's page shows them, read back.
Rows expectedRows(const std::vector<RoundcubeMessage>& messages)
{
    Rows rows;
    for (const RoundcubeMessage& m : messages)
        rows.push_back({test::roundcubeRowId(m.uid), text::lowerAscii(test::pageTextForm(m.subject)),
                        test::pageTextForm(m.name), m.address});
    return rows;
}

TEST(LayoutReadingTest, RowsOfBothSkinsAreReadWithTheirTextsInTheCheckedForm)
{
    const std::vector<RoundcubeMessage> messages = {
        {20, "Ann Lee", "ann@example.org", "Cheap PILLS Offer", true},
        {9, "Doe, John", "john@example.org", "<b>bold</b> & \"x\" > y"},
        {3, "bob@example.org", "bob@example.org",
         "Grüße\xC2\xA0"
         "AUS Köln"},
        {21, "Markup", "m@example.org", "</SPAN></A></TD></TR><TR id=rcmrowOQ class=message><TD>"},
        {22, "Mallory", "\"a\" <m@example.org>", "rcmrowMjA"},
        {23, "Long", "l@example.org", std::string(1000, 'S')},
        {24, "", "", ""},
    };
    for (const RoundcubeSkin skin : kSkins) {
        const Rows rows = readRows(test::roundcubeInboxText(skin, messages), test::roundcubeLayout(skin));
        EXPECT_EQ(rows, expectedRows(messages)) << skinName(skin);
    }
    EXPECT_EQ(expectedRows(messages)[1].title, "&lt;b&gt;bold&lt;/b&gt; &amp; \"x\" &gt; y");
    EXPECT_EQ(expectedRows(messages)[2].title, "grüße&nbsp;aus köln");
}

TEST(LayoutReadingTest, HostileRowsAreReadAsThePageNestsThem)
{
    const SiteLayout layout = test::roundcubeLayout(RoundcubeSkin::Elastic);
    const auto row = [](unsigned uid, std::string subject) {
        return test::roundcubeRow(RoundcubeSkin::Elastic, {uid, "Ann", "a@example.org", std::move(subject)});
    };
    const auto page = [](const std::string& rows) {
        const test::RoundcubePageFrame frame = test::roundcubePageFrame(RoundcubeSkin::Elastic);
        return frame.before + rows + frame.after;
    };
    const auto shown = [](const std::string& tr, std::string_view attributes) {
        return "<TR " + std::string(attributes) + tr.substr(3);
    };
    const std::string first = row(1, "one");
    const std::string second = row(2, "two");
    struct Case {
        std::string name;
        std::string page;
        std::vector<std::string> identities;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"plain", page(first + second), {"rcmrowMQ", "rcmrowMg"}, {"one", "two"}},
        // Hidden: deleted rows stay with display: none until the list is rebuilt.
        {"display: none", page(shown(first, "style=\"display: none;\"") + second), {"rcmrowMg"}, {"two"}},
        {"display:none", page(shown(first, "style=\"color: red; DISPLAY:NONE\"") + second), {"rcmrowMg"}, {"two"}},
        {"shown again",
         page(shown(first, "style=\"display: none; display: table-row\"") + second),
         {"rcmrowMQ", "rcmrowMg"},
         {"one", "two"}},
        {"important",
         page(shown(first, "style=\"display: none !important; display: block\"") + second),
         {"rcmrowMg"},
         {"two"}},
        {"hidden attribute", page(shown(first, "hidden") + second), {"rcmrowMg"}, {"two"}},
        {"hidden around",
         page("<TR class=wrap><TD><DIV hidden><TABLE id=messagelist><TBODY>" + first +
              "</TBODY></TABLE></DIV></TD></TR>" + second),
         {"rcmrowMg"},
         {"two"}},
        {"none shown", page(""), {}, {}},
        // A row that never closes holds the rest: a row in it is no child of the list's body.
        {"unclosed row", page(first.substr(0, first.size() - 5) + second), {"rcmrowMQ"}, {"one"}},
        // A row in a row's cell is a row of its own when the list's body holds it.
        {"nested row",
         page(first.substr(0, first.find("</TD><TD class=flags>")) + "<TABLE id=messagelist><TBODY>" + second +
              "</TBODY></TABLE>" + first.substr(first.find("</TD><TD class=flags>"))),
         {"rcmrowMQ", "rcmrowMg"},
         {"one", "two"}},
        // Duplicate identities are read as they are: the check never ticks such rows.
        {"duplicate identity", page(first + first), {"rcmrowMQ", "rcmrowMQ"}, {"one", "one"}},
        // A row without the identity attribute is still read.
        {"no identity",
         page("<TR class=message><TD class=subject><SPAN class=subject><A href=\"?_uid=5\"><SPAN>x"
              "</SPAN></A></SPAN></TD></TR>"),
         {""},
         {"x"}},
        // A row without a title shows none, whatever else it holds.
        {"no title", page("<TR id=rcmrowNQ class=message><TD class=subject>Buy now</TD></TR>"), {"rcmrowNQ"}, {""}},
        // Rows outside the list, or of another class, are no messages.
        {"elsewhere", page(second) + "<TABLE id=other><TBODY>" + first + "</TBODY></TABLE>", {"rcmrowMg"}, {"two"}},
    };
    for (const auto& c : cases) {
        const Rows rows = readRows(c.page, layout);
        std::vector<std::string> identities;
        std::vector<std::string> titles;
        for (const LayoutRow& r : rows) {
            identities.push_back(r.identity);
            titles.push_back(r.title);
        }
        EXPECT_EQ(identities, c.identities) << c.name;
        EXPECT_EQ(titles, c.titles) << c.name;
    }
}

TEST(LayoutReadingTest, RowsNestedInRowsStayWithinTheScanBound)
{
    // Each row's title holds every row after it: read whole, the titles would take the square
    // of the page.
    SiteLayout layout = test::roundcubeLayout(RoundcubeSkin::Elastic);
    layout.rows = "tr";
    layout.titleText = "span";
    constexpr std::size_t kRows = 400;
    std::string page;
    for (std::size_t n = 0; n < kRows; ++n)
        page += "<TR id=r" + std::to_string(n) + "><TD><SPAN>" + std::string(1000, 'x');
    const Rows rows = readRows(page, layout);
    std::size_t bytes = 0;
    for (const LayoutRow& r : rows)
        bytes += r.title.size() + r.identity.size() + sizeof(std::string);
    EXPECT_GT(rows.size(), 0u);
    EXPECT_LT(rows.size(), kRows);
    EXPECT_LE(bytes, detail::scanBudget(page.size()));
    EXPECT_EQ(rows.front().title.size(), 1000 * kRows);
}

// A page saved from a private Roundcube 1.6.5, with the rows the browser engine read from it.
struct SavedPage {
    std::string file;
    RoundcubeSkin skin;
};

Rows rowsOfJson(const std::string& bytes)
{
    Rows rows;
    for (const auto& item : nlohmann::json::parse(bytes)) {
        rows.push_back({item.at("identity").get<std::string>(), item.at("title").get<std::string>(),
                        item.at("sender").get<std::string>(), item.at("senderAddress").get<std::string>()});
    }
    return rows;
}

TEST(LayoutReadingTest, PagesSavedFromARealRoundcubeGiveTheRowsTheEngineRead)
{
    const std::vector<SiteLayout> layouts = {test::roundcubeLayout(RoundcubeSkin::Elastic),
                                             test::roundcubeLayout(RoundcubeSkin::Larry)};
    for (const SavedPage& saved : {SavedPage{"roundcube-elastic-inbox", RoundcubeSkin::Elastic},
                                   SavedPage{"roundcube-larry-inbox", RoundcubeSkin::Larry}}) {
        const std::string folder = std::string(QUELLIX_TEST_FIXTURES) + "/";
        const std::string text = test::readFileBytes(folder + saved.file + ".txt");
        const Rows expected = rowsOfJson(test::readFileBytes(folder + saved.file + ".rows.json"));
        ASSERT_EQ(expected.size(), 5u) << saved.file;
        const PageTree tree(text);
        const std::size_t index = saved.skin == RoundcubeSkin::Elastic ? 0 : 1;
        EXPECT_EQ(recognise(tree, layouts), (PageRecognition{PageRecognition::State::Inbox, index})) << saved.file;
        EXPECT_EQ(readLayoutRows(tree, layouts[index]), expected) << saved.file;
    }
}

} // namespace
} // namespace quellix::mailpage
