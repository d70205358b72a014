// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/page_scanners.h"

#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::mailpage {
namespace {

using Strings = std::vector<std::string>;

struct ScanCase {
    std::string_view page;
    Strings expected;
};

TEST(TextAfterLastTag, KeepsTheFinalCharacterAndDropsOneBlank)
{
    struct Case {
        std::string_view fragment;
        std::string_view text;
    };
    const Case cases[] = {
        {"", ""},
        {" ", ""},
        {"a", "a"},
        {">", ">"},
        {"<A x>Hi", "Hi"},
        {"<A x>Hi ", "Hi"},
        {"<A x>Hi  ", "Hi "},
        {"<A x> ", ""},
        {"<A x>>", ">"},
        {"<A x><B>Hi</B>", "Hi</B>"}, // the final ">" belongs, the walk stops at the one before
        {"no tag at all ", "no tag at all"},
        {"<A x>a&amp;b", "a&amp;b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textAfterLastTag(c.fragment), c.text) << '"' << c.fragment << '"';
}

TEST(ExtractTitles, FollowsTheAnchorAndIdRules)
{
    const ScanCase cases[] = {
        {"<A id=folderviewmsg0 href=x>Cheap Offer</A>", {"cheap offer"}},
        {"<A ID=folderviewmsg0>Hi</A>", {"hi"}},
        {"<A Id=folderviewmsg0>Hi</A>", {"hi"}},
        {"<a id=folderviewmsg0 href=x>Hi</a>", {}}, // the anchor marker is case-sensitive
        {"<A id=FolderViewMsg0>Hi</A>", {}},        // so is the id value
        {"<A id=\"folderviewmsg0\">Hi</A>", {}},    // a quoted id is one character off
        {"<A href=x>Hi</A>", {}},
        {"<A id=folderviewmsg0>Cheap Offer  </A>", {"cheap offer "}},
        {"<A id=folderviewmsg0> </A>", {""}},
        {"<A id=folderviewmsg0 name=Xid=folderviewmsg1>Hi</A>", {"hi", "hi"}},
        {"<A id=folderviewmsg0><B>Hi</B></A>", {"hi</b>"}},
        {"<A id=folderviewmsg0>Unclosed", {"unclosed"}},
        {"<A href=x>Hi</A> id=folderviewmsg0", {}}, // the id lies after the anchor's end
        {"<A id=</A>folderviewmsg0", {}},           // the id value lies after the end
        {"<A id=folderviewmsg0>\xC3\x84RGER</A>", {"\xC3\x84rger"}},
        // Nested anchors share the inner end: the outer one holds two ids, the inner one.
        {"<A id=folderviewmsg1><A id=folderviewmsg2>T</A>", {"t", "t", "t"}},
        // Any tag beginning "<A" starts an anchor; this one holds no id of its own.
        {"<A id=folderviewmsg0><ABBR>x</A>", {"x"}},
        // A message id written in a title is text, not an id: the anchor still names one
        // message, so the titles after it keep their positions.
        {"<A id=folderviewmsg0>Claim id=folderviewmsg now</A><A id=folderviewmsg1>Mum</A>",
         {"claim id=folderviewmsg now", "mum"}},
        {"<A href=x>id=folderviewmsg0</A>", {}},
        // An id in a tag inside the anchor's text is markup and counts.
        {"<A href=x><SPAN id=folderviewmsg0>Hi</SPAN></A>", {"hi</span>"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractTitles(c.page), c.expected) << c.page;
}

TEST(ExtractSenders, FollowsTheRowAndCellRules)
{
    const ScanCase cases[] = {
        {"<TR class=msgnew><TD>John Smith</TD></TR>", {"John Smith"}},
        {"<tr class=msgold><td>Ann</td></tr>", {"Ann"}},
        {"<TR\nclass=msgnew><Td>Ann</tD></TR>", {"Ann"}},
        {"<TR class=\"msgnew\"><TD>John</TD></TR>", {}},
        {"<TR id=r1 class=msgnew><TD>John</TD></TR>", {}},
        {"<TR class=MSGNEW><TD>John</TD></TR>", {}},
        {"<TR class=msgread><TD>John</TD></TR>", {}},
        {"<TR class=msgnew><TD></TD></TR>", {}},
        {"<TR class=msgnew><TD><B>John</B></TD></TR>", {}},
        {"<TR class=msgnew><TD class=x>John</TD></TR>", {}},
        {"<TR class=msgnew><TD>a>b</TD></TR>", {"a>b"}},
        {"<TR class=msgnew><TD>Ann</TD><TD>Bob</TD></TR>", {"Ann", "Bob"}},
        {"<TR class=msgnew><TD>Unclosed row</TD>", {"Unclosed row"}},
        {"<TR class=msgnew><TD>John</TR></TD>", {}}, // the cell does not end within its row
        {"<TR class=msgnew><TD>John", {}},
        {"<TD>Outside</TD><TR class=msgnew></TR><TD>After</TD>", {}},
        // A row nested in another shares its end, so its cells count for both.
        {"<TR class=msgnew><TR class=msgold><TD>Ann</TD></TR><TD>Bob</TD></TR>", {"Ann", "Ann"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractSenders(c.page), c.expected) << c.page;
}

TEST(ExtractSendersInRows, GivesEachSenderWithItsRow)
{
    struct Case {
        std::string_view page;
        std::vector<std::string_view> rows;
    };
    const std::string_view a = "<TR class=msgnew><TD>Ann</TD></TR>";
    const std::string_view b = "<tr class=msgold><TD>Bob</TD><td>Cy</td></Tr>";
    const std::string ab = std::string(a) + "<TR class=x><TD>no</TD></TR>" + std::string(b);
    const Case cases[] = {
        {ab, {a, b, b}}, // a row with two senders is the row of both
        {"<TR class=msgnew><TD>Ann</TD>", {"<TR class=msgnew><TD>Ann</TD>"}}, // never closed: to the end
        {"<TR class=msgnew><TD>Ann</TD></TR", {"<TR class=msgnew><TD>Ann</TD></TR"}},
        {"<TR class=msgnew><TD></TD></TR>", {}},
    };
    for (const auto& c : cases) {
        const auto found = extractSendersInRows(c.page);
        const auto senders = extractSenders(c.page);
        ASSERT_EQ(found.size(), senders.size()) << c.page;
        std::vector<std::string_view> rows;
        for (std::size_t n = 0; n < found.size(); ++n) {
            EXPECT_EQ(found[n].sender, senders[n]) << c.page;
            rows.push_back(found[n].row);
        }
        EXPECT_EQ(rows, c.rows) << c.page;
    }
}

TEST(ExtractContactNames, FollowsTheSpanRules)
{
    const ScanCase cases[] = {
        {"<SPAN class=contactname>Ann Lee<BR></SPAN>", {"Ann Lee"}},
        {"<SPAN class=contactname>Ann Lee</SPAN>", {"Ann"}}, // the last four always go
        {"<span class=CONTACTNAME>Ann<br></span>", {"Ann"}},
        {"<SPAN class=contactname>Ann Lee <BR></SPAN>", {"Ann Lee "}}, // no blank rule here
        {"<SPAN class=email>ann@example.com</SPAN>", {}},
        {"<SPAN>x</SPAN>contactname", {}},
        {"<SPAN class=contactname>Ann<BR>", {"Ann"}},
        {"<SPAN class=contactname>", {"<SPAN class=contactn"}}, // no ">" left: all of it
        {"<SPAN class=contactname contactname>Ann<BR></SPAN>", {"Ann"}},
        {"<SPAN class=outer><SPAN class=contactname>Ann<BR></SPAN></SPAN>", {"Ann", "Ann"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractContactNames(c.page), c.expected) << c.page;
}

TEST(PageScanners, ReadTheMessagesOfAnInboxPage)
{
    const std::string page = test::readFixture("inbox.html");
    // The last anchor's text ends in markup, so its final tag stays with the title.
    EXPECT_EQ(extractTitles(page),
              (Strings{"cheap offer", "re: meeting monday", "\xC3\x84rger mit rechnung", "your account ", "win</b>"}));
    EXPECT_EQ(extractSenders(page),
              (Strings{"Ann Lee", "Bob &amp; Co", "M\xC3\xBCller GmbH", "support@bank.example", "Carol"}));
    EXPECT_EQ(extractContactNames(page), Strings{});
}

TEST(PageScanners, ReadTheNamesOfAContactsPage)
{
    const std::string page = test::readFixture("contacts.html");
    EXPECT_EQ(extractContactNames(page), (Strings{"Ann Lee", "Bob &amp; Carol", "D\xC3\xB6rte K\xC3\xBChn", "Gus "}));
    EXPECT_EQ(extractTitles(page), Strings{});
    EXPECT_EQ(extractSenders(page), Strings{});
}

// Many fragments that all run to the page's end must each still get their own start.
TEST(PageScanners, FragmentsThatNeverCloseEachCountFromTheirOwnStart)
{
    constexpr std::size_t count = 20000;
    std::string anchors, rows, spans;
    for (std::size_t i = 0; i < count; ++i) {
        anchors += "<A>x";
        rows += "<TR class=msgnew>";
        spans += "<SPAN class=contactname>Ann";
    }
    anchors += "<A id=folderviewmsg0>T";
    rows += "<TD>Ann</TD>";

    EXPECT_EQ(extractTitles(anchors), Strings(count + 1, "t"));
    EXPECT_EQ(extractSenders(rows), Strings(count, "Ann"));

    // Every span but the last reaches back to the ">" of the span before it; the last has
    // none left inside it once ">Ann" is dropped.
    Strings names(count - 1, "Ann<SPAN class=contactname");
    names.emplace_back("<SPAN class=contactname");
    EXPECT_EQ(extractContactNames(spans), names);
}

} // namespace
} // namespace quellix::mailpage
