// SPDX-License-Identifier: GPL-3.0-or-later
// The scanners against the page rules read word for word (support/literal_page_scan.h).
#include "support/file_bytes.h"
#include "support/literal_page_scan.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace quellix::mailpage {
namespace {

using test::expectSameAsLiteral;

// Runs hand-written edge pages through the comparison with the literal reading, so no expected
// results are listed here. The pages break off inside a marker, leave fragments open, nest them or
// let one end cut into another. In "<TD>x</T</TR>D>", for example, the row's end splits what would
// otherwise be the cell's closing tag.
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
    // Between them the two fixtures give every scanner something to find: the inbox has titles and
    // senders but no contact names, the contacts page only names.
    for (const char* name : {"inbox.html", "contacts.html"})
        expectSameAsLiteral(test::readFixture(name));
}

// Pages built at random from the markers and from pieces of them, so that fragments nest,
// overlap, share their ends and break off at the page's end.
TEST(LiteralScan, AgreesOnRandomPages)
{
    const std::string_view pieces[] = {
        "<tr",
        "<TR class=msgnew>",
        "<tr class=msgold>",
        "<TR class=MSGNEW>",
        "<TR id=r class=msgnew>",
        "</tr>",
        "</TR>",
        "<td>",
        "<TD>",
        "<TD class=x>",
        "</td>",
        "</TD>",
        "<TD>Ann</TD>",
        "<td>x</td>",
        "<TD></TD>",
        "<TR class=msgnew><TD>Bo</TD>",
        "<A",
        "<A id=folderviewmsg3 href=x>",
        "<A ID=folderviewmsg1>",
        "<a id=folderviewmsg2>",
        "id=folderviewmsg",
        "folderviewmsg",
        "</A>",
        "</a>",
        "<span class=contactname>",
        "<SPAN class=CONTACTNAME>",
        "<SPAN>",
        "contactName",
        "</SPAN>",
        "</span>",
        "<BR>",
        "<B>",
        "</B>",
        ">",
        "<",
        "/",
        " ",
        "  ",
        "x",
        "Ann",
        "\xC3\x84",
        "\r\n",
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
