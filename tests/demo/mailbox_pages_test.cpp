// SPDX-License-Identifier: GPL-3.0-or-later
// The demo site's pages as it writes them: the shapes Quellix reads once the browser has
// serialized them, and mail text that can never become markup.
#include "demo/mailbox_pages.h"
#include "text/html_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace quellix::demo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using text::escapeHtml;

// Every "<tr" fragment of the page up to its "</tr>".
std::vector<std::string> rows(const std::string& page)
{
    std::vector<std::string> found;
    for (std::size_t at = page.find("<tr"); at != std::string::npos; at = page.find("<tr", at + 1))
        found.push_back(page.substr(at, page.find("</tr>", at) + 5 - at));
    return found;
}

std::vector<std::string> messageRows(const std::string& page)
{
    std::vector<std::string> found;
    for (const std::string& row : rows(page)) {
        if (row.find("msg") != std::string::npos && row.find("<tr class=\"msg") == std::string::npos)
            ADD_FAILURE() << "a row that looks like a message row without being one: " << row;
        if (row.starts_with("<tr class=\"msg"))
            found.push_back(row);
    }
    return found;
}

Mail mail(std::string sender, std::string title, bool unread = false)
{
    return Mail{std::move(sender), std::move(title), "body", "Mon 10:00", MailKind::Wanted, unread};
}

// The class attribute first, one plain sender cell and attributes on every other cell, the
// checkbox and the title anchor numbered by position, both naming the message's id.
const std::regex kRowShape(
    R"re(<tr class="(msgnew|msgold)">)re"
    R"re(<td class="check"><input type="checkbox" id="folderviewmsg(\d+)checkbox" name="mid" value="(\d+)"></td>)re"
    R"re(<td>([^<]+)</td>)re"
    R"re(<td class="subject"><a id="folderviewmsg(\d+)" href="/read\?mid=(\d+)">([^<]*) </a></td>)re"
    R"re(<td class="date">[^<]*</td></tr>)re");

TEST(InboxPage, WritesEveryMessageAsARowOfTheShapeQuellixReads)
{
    Mailbox mailbox = Mailbox::seeded();
    mailbox.checkMail(); // delivered mail stands first and unread
    mailbox.remove({2, 7});
    const std::string page = inboxPage(mailbox);
    const std::vector<std::string> found = messageRows(page);
    ASSERT_EQ(found.size(), mailbox.messages().size());

    for (std::size_t n = 0; n < found.size(); ++n) {
        const Message& message = mailbox.messages()[n];
        std::smatch match;
        ASSERT_TRUE(std::regex_match(found[n], match, kRowShape)) << found[n];
        EXPECT_EQ(match[1], message.mail.unread ? "msgnew" : "msgold") << found[n];
        EXPECT_EQ(match[2], std::to_string(n));
        EXPECT_EQ(match[3], std::to_string(message.id));
        EXPECT_EQ(match[4], escapeHtml(message.mail.sender));
        EXPECT_EQ(match[5], std::to_string(n));
        EXPECT_EQ(match[6], std::to_string(message.id));
        EXPECT_EQ(match[7], escapeHtml(message.mail.title));
    }
}

TEST(InboxPage, HoldsTheCheckMailButtonAndTheDeleteFormAroundTheMessages)
{
    for (const Mailbox& mailbox : {Mailbox::seeded(), Mailbox({}, {}, {})}) {
        const std::string page = inboxPage(mailbox);
        EXPECT_THAT(page, HasSubstr(R"(<form method="post" action="/checkmail">)"
                                    R"(<input type="submit" id="checkmailbutton")"));

        const std::size_t formStart = page.find(R"(<form id="messageform" method="post" action="/delete">)");
        ASSERT_NE(formStart, std::string::npos);
        const std::size_t formEnd = page.find("</form>", formStart);
        const std::size_t deleteButton = page.find(R"(<input type="submit" id="deletetop")");
        EXPECT_GT(deleteButton, formStart);
        EXPECT_LT(deleteButton, formEnd);
        // Every checkbox is submitted with the delete button, so it must stand in its form.
        EXPECT_EQ(page.find("checkbox", formEnd), std::string::npos);
        EXPECT_EQ(page.find("<form", formStart + 1), std::string::npos) << "no nested form";
        EXPECT_EQ(messageRows(page).size(), mailbox.messages().size());
    }
}

TEST(InboxPage, AnEmptySenderStillFillsItsCell)
{
    // An empty plain cell is no sender to Quellix: every later title would get the sender
    // of the message after it.
    const Mailbox mailbox({mail("", "no sender"), mail("Ann", "second")}, {}, {});
    const std::vector<std::string> found = messageRows(inboxPage(mailbox));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_THAT(found[0], HasSubstr("<td>(no sender)</td>"));
    EXPECT_THAT(found[1], HasSubstr("<td>Ann</td>"));
}

TEST(MailboxPages, MailTextNeverBecomesMarkup)
{
    const std::string sender = R"(Eve "Boss" <eve@example.com> & Co)";
    const std::string title = R"(<b>Hi</b></a></td></tr><tr class="msgnew"><td>Fake</td> "x")";
    Mail hostile = mail(sender, title);
    hostile.body = "<script>alert(1)</script>";
    const Mailbox mailbox({hostile}, {}, {R"(<span class="contactname">Fake<br></span>)"});

    const std::string inbox = inboxPage(mailbox);
    const std::vector<std::string> found = messageRows(inbox);
    ASSERT_EQ(found.size(), 1u) << "the title made a row of its own";
    std::smatch match;
    ASSERT_TRUE(std::regex_match(found[0], match, kRowShape)) << found[0];
    EXPECT_EQ(match[4], "Eve &quot;Boss&quot; &lt;eve@example.com&gt; &amp; Co");
    EXPECT_EQ(match[7], escapeHtml(title));

    const std::string read = messagePage(mailbox.messages().front());
    EXPECT_THAT(read, Not(HasSubstr("<script>")));
    EXPECT_THAT(read, HasSubstr("&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_THAT(read, Not(HasSubstr("<b>")));

    const std::string contacts = contactsPage(mailbox);
    EXPECT_EQ(contacts.find("<span"), contacts.rfind("<span")) << "one span only";
    EXPECT_THAT(
        contacts,
        HasSubstr(
            R"(<span class="contactname">&lt;span class=&quot;contactname&quot;&gt;Fake&lt;br&gt;&lt;/span&gt;<br></span>)"));
}

TEST(ContactsPage, WritesOneContactNameSpanPerContact)
{
    const Mailbox mailbox({}, {}, {"Ann Lee", "Bob & Sons"});
    const std::string page = contactsPage(mailbox);
    EXPECT_THAT(page, HasSubstr(R"(<span class="contactname">Ann Lee<br></span>)"));
    EXPECT_THAT(page, HasSubstr(R"(<span class="contactname">Bob &amp; Sons<br></span>)"));
    EXPECT_LT(page.find("Ann Lee"), page.find("Bob &amp; Sons"));
}

TEST(MailboxText, ListsEveryMessageOnOneLineThenTheWaitingCount)
{
    Mail spam = mail("Pharma\tDeals", "cheap\npills", true);
    spam.kind = MailKind::Spam;
    const Mailbox mailbox({spam, mail("Ann", R"(back\slash)")}, {mail("x", "y")}, {});
    EXPECT_EQ(mailboxText(mailbox), "1\tnew\tspam\tPharma\\tDeals\tcheap\\npills\n"
                                    "2\told\twanted\tAnn\tback\\\\slash\n"
                                    "waiting\t1\n");
    EXPECT_EQ(mailboxText(Mailbox({}, {}, {})), "waiting\t0\n");
}

} // namespace
} // namespace quellix::demo
