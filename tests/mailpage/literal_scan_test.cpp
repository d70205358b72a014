// The scanners against the page rules read word for word: every position tried as a start,
// every fragment collected one character at a time. This reading is slow on large pages,
// which is why the scanners do it differently; on small pages both must agree exactly.
#include "mailpage/page_scanners.h"

#include "text/ascii_case.h"

#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::mailpage {
namespace {

using Strings = std::vector<std::string>;
using text::foldAscii;

bool standsAt(std::string_view page, std::size_t pos, std::string_view marker, bool foldCase)
{
    if (pos + marker.size() > page.size())
        return false;
    for (std::size_t i = 0; i < marker.size(); ++i) {
        const char c = foldCase ? foldAscii(page[pos + i]) : page[pos + i];
        if (c != marker[i])
            return false;
    }
    return true;
}

bool endsWith(const std::string& collected, std::string_view marker, bool foldCase)
{
    return collected.size() >= marker.size()
        && standsAt(collected, collected.size() - marker.size(), marker, foldCase);
}

// From `start`, append characters until the collected text ends with the end marker; the
// marker may not begin at the start itself. The marker is then left out. Without it the
// fragment runs to the end of the page.
std::string collectFragment(std::string_view page, std::size_t start, std::string_view endMarker,
                            bool foldCase)
{
    std::string fragment(1, page[start]);
    for (std::size_t pos = start + 1; pos < page.size(); ++pos) {
        fragment += page[pos];
        if (fragment.size() > endMarker.size() && endsWith(fragment, endMarker, foldCase)) {
            fragment.resize(fragment.size() - endMarker.size());
            break;
        }
    }
    return fragment;
}

// Walk back from the last character, which always belongs, and stop before a ">".
std::string walkBackToTag(const std::string& fragment)
{
    if (fragment.empty())
        return {};
    std::string result(1, fragment.back());
    for (std::size_t pos = fragment.size() - 1; pos > 0 && fragment[pos - 1] != '>'; --pos)
        result.insert(result.begin(), fragment[pos - 1]);
    return result;
}

std::string literalTextAfterLastTag(const std::string& fragment)
{
    std::string result = walkBackToTag(fragment);
    if (!result.empty() && result.back() == ' ')
        result.pop_back();
    return result;
}

Strings literalTitles(std::string_view page)
{
    Strings titles;
    for (std::size_t start = 0; start < page.size(); ++start) {
        if (!standsAt(page, start, "<A", false))
            continue;
        const std::string anchor = collectFragment(page, start, "</A>", false);
        for (std::size_t j = 0; j < anchor.size(); ++j) {
            if (standsAt(anchor, j, "id", true)
                && standsAt(anchor, j + 3, "folderviewmsg", false)) {
                std::string title = literalTextAfterLastTag(anchor);
                for (char& c : title)
                    c = foldAscii(c);
                titles.push_back(title);
            }
        }
    }
    return titles;
}

Strings literalSenders(std::string_view page)
{
    Strings rows;
    for (std::size_t start = 0; start < page.size(); ++start) {
        if (!standsAt(page, start, "<tr", true))
            continue;
        const std::string row = collectFragment(page, start, "</tr>", true);
        if (row.size() >= 16
            && (row.substr(4, 12) == "class=msgnew" || row.substr(4, 12) == "class=msgold"))
            rows.push_back(row);
    }
    Strings senders;
    for (const std::string& row : rows) {
        for (std::size_t open = 0; open < row.size(); ++open) {
            if (!standsAt(row, open, "<td>", true))
                continue;
            std::string cell;
            bool closed = false;
            for (std::size_t pos = open; pos < row.size() && !closed; ++pos) {
                cell += row[pos];
                closed = endsWith(cell, "</td>", true);
            }
            if (!closed)
                continue;
            std::size_t tags = 0;
            for (char c : cell)
                tags += c == '<' ? 1 : 0;
            if (tags == 2 && cell.size() != 9)
                senders.push_back(cell.substr(0, cell.size() - 5).substr(4));
        }
    }
    return senders;
}

Strings literalContactNames(std::string_view page)
{
    Strings names;
    for (std::size_t start = 0; start < page.size(); ++start) {
        if (!standsAt(page, start, "<span", true))
            continue;
        const std::string span = collectFragment(page, start, "</span>", true);
        for (std::size_t j = 0; j < span.size(); ++j) {
            if (standsAt(span, j, "contactname", true)) {
                names.push_back(walkBackToTag(span.substr(0, span.size() - 4)));
                break;
            }
        }
    }
    return names;
}

std::string shown(std::string_view page)
{
    std::string out;
    for (char c : page) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

void expectSameAsLiteral(std::string_view page)
{
    EXPECT_EQ(extractTitles(page), literalTitles(page)) << shown(page);
    EXPECT_EQ(extractSenders(page), literalSenders(page)) << shown(page);
    EXPECT_EQ(extractContactNames(page), literalContactNames(page)) << shown(page);
}

TEST(LiteralScan, AgreesOnTrickyPages)
{
    const std::string_view pages[] = {
        "",
        "<",
        "<A",
        "<t",
        "<tr",
        "<span",
        "</A>",
        "<TR class=msgne",
        "<TR class=msgnew",
        "<TR class=msgnew><TD>a</TD",
        "<TR class=msgnew><TD>a<</TD></TR>",
        "<TR class=msgnew><TD>x</T</TR>D>",
        "<TR class=msgnew><TD></TD><TD>a</TD></TR>",
        "<TR class=msgnew><TD><TD>a</TD></TR>",
        "<TR class=msgnew><TD>a</TD></TD></TR>",
        "<tr class=msgnew><td>a</td><tr class=msgold><td>b</td></tr><td>c</td></tr>",
        "<tr class=msgnew><td>a</td></tr><tr class=msgold><td>b</td></tr><td>c</td></tr>",
        "<TR class=msgnew></TR><TR class=msgnew>",
        "<TR class=msgnew><TR><TD>a</TD></TR><TR class=msgold><TD>b</TD>",
        "<A id=folderviewmsg",
        "<A id=folderviewmsg0",
        "<Aid=folderviewmsg0>x</A>",
        "<A id=folderviewmsg0<A id=folderviewmsg1>x</A></A>",
        "<A>x<A id=folderviewmsg0 y</A>",
        "<A id=folderviewmsg0>x>y</A><A id=folderviewmsg1>> </A>",
        "<A id=folderviewmsg0>a</A<A id=folderviewmsg1>b</A>",
        "<A id=folderviewmsg0><A><A id=folderviewmsg1>z",
        "id=folderviewmsg0<A>x</A>",
        "<span<span class=contactname</span>",
        "<span class=contactname></span>",
        "<span>contactname</span><span>x</span>",
        "<SPAN class=contactname>a</SPAN><SPAN class=contactname>b>c</SPAN>",
        "<SPAN class=contactname><SPAN>Ann<BR>",
        "<SPAN class=contactnam</SPAN>e>",
        "<TR class=msgnew><TD>Ann</TD><TD class=s><A id=folderviewmsg0>Hi</A></TD></TR>\r\n",
    };
    for (std::string_view page : pages)
        expectSameAsLiteral(page);
}

TEST(LiteralScan, AgreesOnTheFixturePages)
{
    for (const char* name : {"inbox.html", "contacts.html"})
        expectSameAsLiteral(test::readFixture(name));
}

// Pages built at random from the markers and from pieces of them, so that fragments nest,
// overlap, share their ends and break off at the page's end.
TEST(LiteralScan, AgreesOnRandomPages)
{
    const std::string_view pieces[] = {
        "<tr", "<TR class=msgnew>", "<tr class=msgold>", "<TR class=MSGNEW>",
        "<TR id=r class=msgnew>",
        "</tr>", "</TR>", "<td>", "<TD>", "<TD class=x>", "</td>", "</TD>",
        "<TD>Ann</TD>", "<td>x</td>", "<TD></TD>", "<TR class=msgnew><TD>Bo</TD>",
        "<A", "<A id=folderviewmsg3 href=x>", "<A ID=folderviewmsg1>", "<a id=folderviewmsg2>",
        "id=folderviewmsg", "folderviewmsg", "</A>", "</a>",
        "<span class=contactname>", "<SPAN class=CONTACTNAME>", "<SPAN>", "contactName",
        "</SPAN>", "</span>", "<BR>", "<B>", "</B>",
        ">", "<", "/", " ", "  ", "x", "Ann", "\xC3\x84", "\r\n",
    };
    constexpr std::size_t pieceCount = std::size(pieces);
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> pageLength(0, 24);
    std::uniform_int_distribution<std::size_t> pick(0, pieceCount - 1);
    for (int round = 0; round < 4000; ++round) {
        std::string page;
        const std::size_t length = pageLength(random);
        for (std::size_t i = 0; i < length; ++i) {
            std::string_view piece = pieces[pick(random)];
            // Now and then only the front of a piece, so that markers break off.
            if (piece.size() > 1 && pick(random) % 8 == 0)
                piece = piece.substr(0, 1 + pick(random) % (piece.size() - 1));
            page += piece;
        }
        expectSameAsLiteral(page);
        if (HasFailure())
            break; // one failing page says it; thousands more would bury it
    }
}

} // namespace
} // namespace quellix::mailpage
