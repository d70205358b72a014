// SPDX-License-Identifier: GPL-3.0-or-later
// Pages no mail site should serve, fed to every scanner: empty, binary, broken UTF-8, NUL
// bytes, 50 MB, deep nesting, markers that never close and markers cut short. Beyond not
// crashing (the sanitized build watches every read), each scan must still give exactly what
// the page rules say, with items that stand in the page in page order.
#include "mailpage/page_scanners.h"
#include "mailpage/scan_budget.h"
#include "mailpage/shown_titles.h"
#include "text/ascii_case.h"

#include "support/file_bytes.h"
#include "support/literal_page_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::mailpage {
namespace {

using Strings = std::vector<std::string>;
using namespace std::string_literals;
using test::printablePage;

std::string repeated(std::string_view part, std::size_t times)
{
    std::string text;
    text.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

Strings repeated(const Strings& items, std::size_t times)
{
    Strings all;
    all.reserve(items.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        all.insert(all.end(), items.begin(), items.end());
    return all;
}

Strings joined(Strings front, const Strings& back)
{
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

// True when the items stand in `text` one after another, each ending no earlier than the one
// before: how fragments taken in page order end, since a later fragment never ends before an
// earlier one. The earliest end that fits is always the best choice for what follows.
bool standInPageOrder(std::string_view text, const Strings& items)
{
    std::size_t leastEnd = 0;
    for (const std::string& item : items) {
        const std::size_t from = leastEnd >= item.size() ? leastEnd - item.size() : 0;
        const std::size_t pos = text.find(item, from);
        if (pos == std::string_view::npos)
            return false;
        leastEnd = pos + item.size();
    }
    return true;
}

std::size_t scanCost(const Strings& items)
{
    std::size_t cost = 0;
    for (const std::string& item : items)
        cost += item.size() + detail::kItemOverhead;
    return cost;
}

// What every scan promises on any page, whatever the page holds.
void expectScanPromises(std::string_view page)
{
    const std::string folded = text::lowerAscii(page);
    const std::size_t budget = detail::scanBudget(page.size());

    const Strings titles = extractTitles(page);
    for (const std::string& title : titles)
        EXPECT_EQ(title, text::lowerAscii(title)) << "a title is lower-cased";
    EXPECT_TRUE(standInPageOrder(folded, titles)) << "titles in page order";
    EXPECT_LE(scanCost(titles), budget);

    const Strings senders = extractSenders(page);
    // Deep pages repeat one sender many times; each text is looked up once.
    for (const std::string& sender : std::set<std::string>(senders.begin(), senders.end())) {
        EXPECT_FALSE(sender.empty());
        EXPECT_NE(folded.find("<td>" + text::lowerAscii(sender) + "</td>"), std::string::npos)
            << "a sender is the whole text of a plain cell";
    }
    EXPECT_LE(scanCost(senders), budget);

    const Strings names = extractContactNames(page);
    EXPECT_TRUE(standInPageOrder(page, names)) << "contact names in page order";
    EXPECT_LE(scanCost(names), budget);

    const Strings shownTitles = extractShownTitles(page);
    EXPECT_TRUE(standInPageOrder(page, shownTitles)) << "shown titles in page order";
    EXPECT_LE(scanCost(shownTitles), budget);

    // The page as one fragment: its text runs to its end, less at most one blank, from just
    // after a ">" (or the start), with no ">" in it but the page's final character.
    const std::string_view text = textAfterLastTag(page);
    if (page.empty()) {
        EXPECT_TRUE(text.empty());
        return;
    }
    ASSERT_TRUE(text.data() >= page.data() && text.data() + text.size() <= page.data() + page.size());
    const std::size_t start = static_cast<std::size_t>(text.data() - page.data());
    const std::size_t cutOff = page.size() - start - text.size();
    EXPECT_TRUE(cutOff == 0 || (cutOff == 1 && page.back() == ' '));
    EXPECT_TRUE(start == 0 || page[start - 1] == '>');
    const std::size_t tag = text.find('>');
    EXPECT_TRUE(tag == std::string_view::npos || start + tag == page.size() - 1);
}

struct Expected {
    Strings titles;
    Strings senders;
    Strings names;
};

void expectScans(std::string_view page, const Expected& expected)
{
    EXPECT_EQ(extractTitles(page), expected.titles) << printablePage(page);
    EXPECT_EQ(extractSenders(page), expected.senders) << printablePage(page);
    EXPECT_EQ(extractContactNames(page), expected.names) << printablePage(page);
}

Expected scansOf(std::string_view page)
{
    return {extractTitles(page), extractSenders(page), extractContactNames(page)};
}

// Every byte value once, in order.
std::string allByteValues()
{
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    return bytes;
}

// Every byte value but "<" and ">": text that cannot open or close markup.
std::string allByteValuesButTags()
{
    std::string bytes;
    for (const char c : allByteValues()) {
        if (c != '<' && c != '>')
            bytes += c;
    }
    return bytes;
}

TEST(BadPages, HostileBytesComeThroughAsThePageHasThem)
{
    const std::string bytes = allByteValuesButTags();
    const std::string foldedBytes = text::lowerAscii(bytes);
    struct Case {
        const char* what;
        std::string page;
        Expected expected;
    };
    const Case cases[] = {
        {"empty page", "", {}},
        {"every byte value", allByteValues(), {}},
        {"every byte value, four times", repeated(allByteValues(), 4), {}},
        {"every byte value in each fragment",
         "<A id=folderviewmsg0>" + bytes + "</A><TR class=msgnew><TD>" + bytes + "</TD></TR><SPAN class=contactname>" +
             bytes + "<BR></SPAN>",
         {{foldedBytes}, {bytes}, {bytes}}},
        {"lone continuation bytes and overlong forms",
         "<A id=folderviewmsg0>\x80\xBF \xC0\xAF\xE0\x80\xAF</A>"
         "<TR class=msgnew><TD>\xC0\x80\xF8\x88\x80\x80\x80</TD></TR>"
         "<SPAN class=contactname>\xED\xA0\x80\xFE\xFF<BR></SPAN>",
         {{"\x80\xBF \xC0\xAF\xE0\x80\xAF"}, {"\xC0\x80\xF8\x88\x80\x80\x80"}, {"\xED\xA0\x80\xFE\xFF"}}},
        {"a title cut inside a sequence at the page's end", "<A id=folderviewmsg0>Caf\xC3", {{"caf\xC3"}, {}, {}}},
        {"a title ending in half a three-byte sequence", "<A id=folderviewmsg0>\xE2\x82", {{"\xE2\x82"}, {}, {}}},
        {"a sender cell cut inside a sequence never closes", "<TR class=msgnew><TD>M\xC3", {}},
        {"a contact name cut inside a sequence",
         "<SPAN class=contactname>\xE2\x82\xAC\xE2\x82<BR>",
         {{}, {}, {"\xE2\x82\xAC\xE2\x82"}}},
        {"a page that is only a cut sequence", "\xF0\x9F\x98", {}},
        {"NUL bytes around and inside the fragments",
         "\0<A id=folderviewmsg0>\0T\0</A>\0<TR class=msgnew>\0<TD>A\0n</TD>\0</TR>\0"
         "<SPAN class=contactname>A\0nn<BR></SPAN>\0"s,
         {{"\0t\0"s}, {"A\0n"s}, {"A\0nn"s}}},
        {"a NUL byte inside the anchor marker", "<\0A id=folderviewmsg0>T</A>"s, {}},
        {"a NUL byte inside the id", "<A i\0d=folderviewmsg0>T</A><A id=folder\0viewmsg1>T</A>"s, {}},
        {"a NUL byte inside the anchor's end keeps it open", "<A id=folderviewmsg0>T</\0A>\0"s, {{"\0"s}, {}, {}}},
        {"a NUL byte inside the row class", "<TR class=msg\0new><TD>Ann</TD></TR>"s, {}},
        {"a NUL byte inside the cell markers", "<TR class=msgnew><T\0D>Ann</TD><TD>Bob</T\0D></TR>"s, {}},
        {"a NUL byte inside the span and the contact class",
         "<SPA\0N class=contactname>Ann<BR></SPAN><SPAN class=contact\0name>Bob<BR></SPAN>"s,
         {}},
        {"NUL bytes only", std::string(1000, '\0'), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectScans(c.page, c.expected);
        test::expectSameAsLiteral(c.page);
        expectScanPromises(c.page);
    }
}

TEST(BadPages, TextAfterLastTagTakesAnyBytes)
{
    const std::string bytes = allByteValues();
    struct Case {
        std::string fragment;
        std::string text;
    };
    const Case cases[] = {
        {"", ""},
        {bytes, bytes.substr('>' + 1)},
        {"\0"s, "\0"s},
        {"\0>\0"s, "\0"s},
        {"\0>\0 "s, "\0"s},
        {">\0>"s, "\0>"s},
        {"<B>\xC3>\xA9 ", "\xA9"},
        {"<B>caf\xC3", "caf\xC3"},
        {std::string(100'000, '>'), ">"},
        {std::string(100'000, ' '), std::string(99'999, ' ')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textAfterLastTag(c.fragment), c.text) << printablePage(c.fragment);
}

TEST(BadPages, RandomBytesKeepThePromises)
{
    // Uniform bytes hold hardly a marker; bytes drawn from the markers' own letters hold
    // thousands, opened, nested and broken off at random.
    const std::string markerLetters = "<>/ =AaTtRrDdSsPpNnIiCcOoLlEeMmGgFfVvWw\0\x80\xC3"s;
    std::mt19937 random(20240712);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<std::size_t> anyLetter(0, markerLetters.size() - 1);
    for (int round = 0; round < 8; ++round) {
        std::string page(32 * 1024, '\0');
        for (char& c : page)
            c = round % 2 ? markerLetters[anyLetter(random)] : static_cast<char>(anyByte(random));
        SCOPED_TRACE(round);
        test::expectSameAsLiteral(page);
        expectScanPromises(page);
        if (HasFailure())
            break; // one failing page says it; more would bury it
    }
}

TEST(BadPages, AFiftyMegabytePageGivesWhatItsPartsGive)
{
    const std::string inbox = test::readFixture("inbox.html");
    const std::string contacts = test::readFixture("contacts.html");
    // Plain text between the pages, as a long message preview or a script's data would be.
    const std::string filler = repeated("Quarterly figures follow; nothing here is markup, 0123456789 = +-*/ &amp;\r\n",
                                        12);
    const std::string part = inbox + filler + contacts + filler;
    const std::size_t times = (50'000'000 + part.size() - 1) / part.size();
    const std::string page = repeated(part, times);
    ASSERT_GE(page.size(), 50'000'000U);

    const Expected one = scansOf(part);
    ASSERT_EQ(one.titles.size(), 5U);
    ASSERT_EQ(one.senders.size(), 5U);
    ASSERT_EQ(one.names.size(), 4U);

    const Strings titles = extractTitles(page);
    ASSERT_EQ(titles.size(), 5 * times);
    EXPECT_EQ(titles.front(), one.titles.front());
    EXPECT_EQ(titles.back(), one.titles.back());
    EXPECT_EQ(titles, repeated(one.titles, times));

    const Strings senders = extractSenders(page);
    ASSERT_EQ(senders.size(), 5 * times);
    EXPECT_EQ(senders.front(), one.senders.front());
    EXPECT_EQ(senders.back(), one.senders.back());
    EXPECT_EQ(senders, repeated(one.senders, times));

    const Strings names = extractContactNames(page);
    ASSERT_EQ(names.size(), 4 * times);
    EXPECT_EQ(names.front(), one.names.front());
    EXPECT_EQ(names.back(), one.names.back());
    EXPECT_EQ(names, repeated(one.names, times));

    EXPECT_EQ(extractShownTitles(page), repeated(extractShownTitles(part), times));
    const std::string_view tail = textAfterLastTag(page);
    EXPECT_EQ(tail.data() + tail.size(), page.data() + page.size());
    EXPECT_EQ(tail, textAfterLastTag(part));
}

TEST(BadPages, DeepNestingCountsEveryLevel)
{
    constexpr std::size_t depth = 100'000;
    struct Case {
        const char* what;
        std::string page;
        Expected expected;
    };
    const Case cases[] = {
        {"message rows and cells",
         repeated("<TR class=msgnew><TD>", depth) + "Ann" + repeated("</TD></TR>", depth),
         {{}, Strings(depth, "Ann"), {}}},
        {"contact spans",
         repeated("<SPAN class=contactname>", depth) + "Ann<BR>" + repeated("</SPAN>", depth),
         {{}, {}, Strings(depth, "Ann")}},
        {"spans around one contact span",
         repeated("<SPAN>", depth) + "<SPAN class=contactname>Ann<BR>" + repeated("</SPAN>", depth + 1),
         {{}, {}, Strings(depth + 1, "Ann")}},
        {"anchors around one message anchor",
         repeated("<A>", depth) + "<A id=folderviewmsg0>T" + repeated("</A>", depth + 1),
         {Strings(depth + 1, "t"), {}, {}}},
        {"plain rows and cells", repeated("<tr><td>", depth) + repeated("</td></tr>", depth), {}},
        {"plain spans", repeated("<span>", depth) + repeated("</span>", depth), {}},
        {"plain anchors", repeated("<A>", depth) + repeated("</A>", depth), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectScans(c.page, c.expected);
        expectScanPromises(c.page);
    }
}

// The markers the scanners look for, each as the page spells it.
constexpr std::string_view kMarkers[] = {
    "<A",           "</A>",         "id",    "folderviewmsg", "<TR",         "</TR>", "<TD>", "</TD>",
    "class=msgnew", "class=msgold", "<SPAN", "</SPAN>",       "contactname", "<",     ">",
};

// The pages whose items must come through whatever follows them: every fragment in them closes.
Strings closedPages()
{
    return {test::readFixture("inbox.html"), test::readFixture("contacts.html"), ""};
}

TEST(BadPages, MarkersThatNeverCloseAddNothingAtThePagesEnd)
{
    for (const std::string& rest : closedPages()) {
        const Expected before = scansOf(rest);
        for (const std::string_view marker : kMarkers) {
            for (const std::size_t times : {1, 1000}) {
                const std::string page = rest + repeated(marker, times);
                SCOPED_TRACE(std::string(marker) + " x" + std::to_string(times));
                expectScans(page, before);
                expectScanPromises(page);
            }
        }
    }
}

TEST(BadPages, FragmentsThatNeverCloseRunToThePagesEnd)
{
    constexpr std::size_t times = 100;
    constexpr std::size_t pairs = times * (times + 1) / 2; // fragment i holds the later ones
    struct Case {
        std::string_view opener;
        std::size_t times;
        Expected added;
    };
    const Case cases[] = {
        {"<A id=folderviewmsg0>", 1, {{"<a id=folderviewmsg0>"}, {}, {}}},
        {"<A id=folderviewmsg0>", times, {Strings(pairs, "<a id=folderviewmsg0>"), {}, {}}},
        {"<TR class=msgnew>", times, {}},
        {"<TR class=msgnew><TD>Zed</TD>", 1, {{}, {"Zed"}, {}}},
        {"<TR class=msgnew><TD>Zed</TD>", times, {{}, Strings(pairs, "Zed"), {}}},
        {"<SPAN class=contactname>", 1, {{}, {}, {"<SPAN class=contactn"}}},
        {"<SPAN class=contactname>", times, {{}, {}, Strings(times, "<SPAN class=contactn")}},
    };
    for (const std::string& rest : closedPages()) {
        const Expected before = scansOf(rest);
        for (const Case& c : cases) {
            const std::string page = rest + repeated(c.opener, c.times);
            SCOPED_TRACE(std::string(c.opener) + " x" + std::to_string(c.times));
            expectScans(page, {joined(before.titles, c.added.titles), joined(before.senders, c.added.senders),
                               joined(before.names, c.added.names)});
            test::expectSameAsLiteral(page);
            expectScanPromises(page);
        }
    }
}

// A marker where it would make an item: `before` + marker + `after` gives one item more than
// the page before it. `endsFragment` marks the end markers, whose `before` opens the fragment.
struct MarkerInPlace {
    std::string_view before;
    std::string_view marker;
    std::string_view after;
    bool endsFragment;
};

constexpr MarkerInPlace kMarkersInPlace[] = {
    {"", "<A", " id=folderviewmsg7>Zed</A>", false},
    {"<A ", "id", "=folderviewmsg7>Zed</A>", false},
    {"<A id=", "folderviewmsg", "7>Zed</A>", false},
    {"<A id=folderviewmsg7>Zed", "</A>", "", true},
    {"", "<TR", " class=msgnew><TD>Zed</TD></TR>", false},
    {"<TR ", "class=msgnew", "><TD>Zed</TD></TR>", false},
    {"<TR ", "class=msgold", "><TD>Zed</TD></TR>", false},
    {"<TR class=msgnew>", "<TD>", "Zed</TD></TR>", false},
    {"<TR class=msgnew><TD>Zed", "</TD>", "</TR>", true},
    {"", "<SPAN", " class=contactname>Zed<BR></SPAN>", false},
    {"<SPAN class=", "contactname", ">Zed<BR></SPAN>", false},
    {"<SPAN class=contactname>Zed<BR>", "</SPAN>", "", true},
};

std::size_t itemCount(const Expected& scans)
{
    return scans.titles.size() + scans.senders.size() + scans.names.size();
}

bool begins(const Strings& items, const Strings& front)
{
    return items.size() >= front.size() && std::equal(front.begin(), front.end(), items.begin());
}

TEST(BadPages, CutMarkersMakeNoItemAndLeaveTheRestAlone)
{
    // Text that continues no marker and holds no markup.
    const std::string unrelated = " plain words 42, days of rain\r\n";
    for (const std::string& rest : closedPages()) {
        const Expected restScans = scansOf(rest);
        for (const MarkerInPlace& m : kMarkersInPlace) {
            const std::string opened = rest + std::string(m.before);
            const Expected openedScans = scansOf(opened);
            // The whole marker in its place makes an item, so a cut one has something to lose.
            const std::string whole = opened + std::string(m.marker) + std::string(m.after);
            ASSERT_EQ(itemCount(scansOf(whole)), itemCount(restScans) + 1) << printablePage(whole);

            for (std::size_t length = 1; length < m.marker.size(); ++length) {
                const std::string cut(m.marker.substr(0, length));
                for (const std::string& tail : {std::string(), unrelated}) {
                    SCOPED_TRACE(std::string(m.before) + "|" + cut + "|" + tail);
                    // The cut marker alone at the page's end, and in its place.
                    expectScans(rest + cut + tail, restScans);
                    const std::string page = opened + cut + tail;
                    const Expected scans = scansOf(page);
                    if (m.endsFragment) {
                        // It closes nothing: the fragment runs on to the page's end and gives
                        // what it gives without an end marker, after the rest's items.
                        EXPECT_EQ(itemCount(scans), itemCount(openedScans));
                        EXPECT_TRUE(begins(scans.titles, restScans.titles));
                        EXPECT_TRUE(begins(scans.senders, restScans.senders));
                        EXPECT_TRUE(begins(scans.names, restScans.names));
                    } else {
                        expectScans(page, restScans);
                    }
                    test::expectSameAsLiteral(page);
                    expectScanPromises(page);
                }
            }
        }
    }
}

// Pages whose fragments never close and all reach one stretch of text: without a bound each
// fragment returns that stretch again, and the result grows with the square of the page. Each
// page starts with a real inbox, whose items must come first and whole.
TEST(BadPages, PagesThatRepeatOneTextEndAtTheBudget)
{
    const std::string inbox = test::readFixture("inbox.html");
    const std::string tail(1000, 'x');
    using Scan = Strings (*)(std::string_view);
    struct Case {
        const char* what;
        Scan scan;
        std::string hostile;
        std::string item;      // what every item past the inbox's is
        std::size_t unbounded; // how many of them the page rules give
    };
    const Case cases[] = {
        {"anchors that each hold every later id", &extractTitles, repeated("<A id=folderviewmsg0>", 300) + tail, tail,
         300 * 301 / 2},
        {"anchors whose titles are all empty", &extractTitles, repeated("<A id=folderviewmsg0>", 2000) + " ", "",
         2000 * 2001 / 2},
        {"anchors shown once each", &extractShownTitles, repeated("<A id=folderviewmsg0>", 3000) + tail, tail, 3000},
        {"message rows around one long cell", &extractSenders,
         repeated("<TR class=msgnew>", 3000) + "<TD>" + tail + "</TD>", tail, 3000},
        {"contact spans around one long name", &extractContactNames,
         repeated("<SPAN class=contactname>", 3000) + tail + "<BR>", tail, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string page = inbox + c.hostile;
        const Strings front = c.scan(inbox);
        const std::size_t left = detail::scanBudget(page.size()) - scanCost(front);
        const std::size_t fitting = left / (c.item.size() + detail::kItemOverhead);
        ASSERT_LT(fitting, c.unbounded) << "the page must outgrow the budget";
        ASSERT_GT(fitting, 0U);
        // Every item that fits, in order, and not one more.
        EXPECT_EQ(c.scan(page), joined(front, Strings(fitting, c.item)));
    }
}

} // namespace
} // namespace quellix::mailpage
