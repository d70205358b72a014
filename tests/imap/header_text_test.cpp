// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/header_text.h"

#include "mailpage/page_scanners.h"

#include "support/inbox_page_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quellix::imap {
namespace {

// Raw Subject and From fields are turned into the text that rules are compared with, and tables of
// fields and results pin that down. titleFromSubject unfolds, decodes, escapes markup and lowers;
// senderFromFrom picks a name or an address and escapes it but keeps its case;
// senderAddressFromFrom gives a bare address or nothing. The last test ties the first two to the
// page scanners, which must read the same text from a webmail page, so a change in the escaping or
// the case on one side has to be made on the other.
struct Case {
    const char* what;
    std::string field;
    std::string expected;
};

TEST(HeaderText, TitleIsTheSubjectDecodedEscapedAndLowered)
{
    // The order of the steps shows in the rows. Lowering before decoding would spoil base64, where
    // case counts, and escaping before decoding would miss a coded "&": "Tom_=26_Jerry_=3C3" must
    // first become "Tom & Jerry <3" and then "tom &amp; jerry &lt;3". Unfolding takes away the
    // line break and leaves the blank or tab after it. Letters beyond ASCII keep their case, so
    // the bytes C3 89 stay while the T between them is lowered.
    const Case cases[] = {
        {"plain", "Cheap Pills", "cheap pills"},
        {"only A to Z are lowered", "\xC3\x89T\xC3\x89 Caf\xC3\x89", "\xC3\x89t\xC3\x89 caf\xC3\x89"},
        {"markup characters as a page writes them", "Tom & Jerry <3 >_<", "tom &amp; jerry &lt;3 &gt;_&lt;"},
        {"an entity stays as it was written, escaped once more", "Tom &amp; Jerry", "tom &amp;amp; jerry"},
        {"quotes stay", "\"Free\" 'gift'", "\"free\" 'gift'"},
        {"UTF-8 in Q", "=?UTF-8?Q?Caf=C3=A9_OFFER?=", "caf\xC3\xA9 offer"},
        {"ISO-8859-1 in B", "=?ISO-8859-1?B?Q2Fm6SBPRkZFUg==?=", "caf\xC3\xA9 offer"},
        {"Windows-1252 quotes", "=?windows-1252?Q?=93Win=94?=", "\xE2\x80\x9Cwin\xE2\x80\x9D"},
        {"a decoded '&' and '<' are escaped", "=?utf-8?Q?Tom_=26_Jerry_=3C3?=", "tom &amp; jerry &lt;3"},
        {"adjacent encoded words join", "=?utf-8?Q?Caf=C3=A9?= =?utf-8?Q?_Bar?=", "caf\xC3\xA9 bar"},
        {"a broken word stays as written, lowered", "=?UTF-8?Q?Caf=C3=A9 Bar?=", "=?utf-8?q?caf=c3=a9 bar?="},
        {"raw 8-bit bytes stay", "Caf\xE9 \xC3\x89t\xC3\xA9", "caf\xE9 \xC3\x89t\xC3\xA9"},
        {"undecodable bytes of a word stay", "=?utf-8?Q?Caf=E9?=", "caf\xE9"},
        {"unknown charset", "=?x-unknown?Q?Caf=E9?=", "caf\xE9"},
        {"folded with CR LF", "Cheap\r\n Pills\r\n\tNow", "cheap pills\tnow"},
        {"folded with LF alone", "Cheap\n Pills", "cheap pills"},
        {"folded between encoded words", "=?utf-8?Q?Caf=C3=A9?=\r\n =?utf-8?Q?_Bar?=", "caf\xC3\xA9 bar"},
        {"blanks inside stay as they are", "Cheap   Pills", "cheap   pills"},
        {"blanks and line end around the value go", "  Cheap Pills \t\r\n", "cheap pills"},
        {"a line break before no blank is no folding and stays", "Cheap\r\nPills", "cheap\r\npills"},
        {"a decoded line break stays", "=?utf-8?Q?Cheap=0D=0APills?=", "cheap\r\npills"},
        {"empty", "", ""},
        {"only blanks", " \r\n ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(titleFromSubject(c.field), c.expected) << c.what;
}

TEST(HeaderText, SenderIsTheFirstDisplayNameOrTheBareAddress)
{
    const Case cases[] = {
        {"a name and an address", "Ann Lee <ann@example.org>", "Ann Lee"},
        {"the case is kept", " ANN lee <ANN@example.org>", "ANN lee"},
        {"only an address", "ann@example.org", "ann@example.org"},
        {"only an address in angle brackets", "<Ann@Example.org>", "Ann@Example.org"},
        {"an empty quoted name gives the address", "\"\" <ann@example.org>", "ann@example.org"},
        {"a quoted name", "\"Lee, Ann\" <ann@example.org>", "Lee, Ann"},
        {"a quoted name with escaped quotes", "\"Ann \\\"The Boss\\\" Lee\" <ann@example.org>", "Ann \"The Boss\" Lee"},
        {"a name with '&' and '<'", "\"Tom & Jerry <3\" <tj@example.org>", "Tom &amp; Jerry &lt;3"},
        {"an address with '&'", "<tom&jerry@example.org>", "tom&amp;jerry@example.org"},
        {"an encoded name", "=?UTF-8?Q?Ren=C3=A9e?= <r@example.org>",
         "Ren\xC3\xA9"
         "e"},
        {"an encoded name in Windows-1252", "=?windows-1252?Q?=80uro_Deals?= <d@example.org>",
         "\xE2\x82\xAC"
         "uro Deals"},
        {"encoded words of a name join", "=?utf-8?Q?Ren=C3=A9e?= =?utf-8?Q?_Lee?= <r@example.org>",
         "Ren\xC3\xA9"
         "e Lee"},
        {"an encoded name with '&'", "=?utf-8?Q?Tom_=26_Jerry?= <tj@example.org>", "Tom &amp; Jerry"},
        {"a raw 8-bit name",
         "Ren\xE9"
         "e <r@example.org>",
         "Ren\xE9"
         "e"},
        {"the first of several mailboxes", "Ann <ann@example.org>, Bob <bob@example.org>", "Ann"},
        {"folded", "Ann\r\n Lee\r\n <ann@example.org>", "Ann Lee"},
        {"a group: its first mailbox", "Team: Ann <ann@example.org>, bob@example.org;", "Ann"},
        {"a group: its first mailbox's address", "Team: bob@example.org, Ann <ann@example.org>;", "bob@example.org"},
        {"a group without mailboxes: its name", "Undisclosed recipients:;", "Undisclosed recipients"},
        {"words without an address stand as written", "Spammer  Name", "Spammer  Name"},
        {"an empty address stands as written", "<>", "&lt;&gt;"},
        {"encoded words without an address", "=?utf-8?Q?Ren=C3=A9e?=",
         "Ren\xC3\xA9"
         "e"},
        {"no From field", "", ""},
        {"an empty From field", " \r\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(senderFromFrom(c.field), c.expected) << c.what << ": " << c.field;
}

// What a rule harvested from a webmail page holds is what the same mail gives over IMAP.
TEST(HeaderText, SenderAddressIsTheFirstMailboxsAddress)
{
    // This is stricter than the displayed sender: where no single address can be read, the result
    // is empty and not a piece of the field. A group gives none even with mailboxes in it, while
    // senderFromFrom would take its first one. A comment behind the address is dropped, but one
    // inside it makes the whole address unusable. A quoted local part keeps its quotes, since they
    // belong to the address.
    const Case cases[] = {
        {"display name and angle address", "Ann Smith <ann@example.org>", "ann@example.org"},
        {"quoted display name", "\"Smith, Ann\" <ann@example.org>", "ann@example.org"},
        {"bare address", "ann@example.org", "ann@example.org"},
        {"case kept", "Ann <Ann@Example.ORG>", "Ann@Example.ORG"},
        {"folded field", "Ann Smith\r\n <ann@example.org>\r\n", "ann@example.org"},
        {"encoded-word name", "=?UTF-8?Q?Caf=C3=A9?= <cafe@example.org>", "cafe@example.org"},
        {"comments around the address", "ann@example.org (Ann Smith)", "ann@example.org"},
        {"a comment inside the address gives none rather than a wrong one", "Ann <ann@(home)example.org>", ""},
        {"quoted local part", "Odd <\"a@b\"@example.org>", "\"a@b\"@example.org"},
        {"punycode domain", "B <info@xn--bcher-kva.example>", "info@xn--bcher-kva.example"},
        {"first of two mailboxes", "Ann <ann@example.org>, Bob <bob@example.net>", "ann@example.org"},
        {"a group gives none", "Team: ann@example.org, bob@example.org;", ""},
        {"an empty group gives none", "Undisclosed recipients:;", ""},
        {"a name without an address", "Spammer Name", ""},
        {"empty angle address", "<>", ""},
        {"garbage", "<<<@@@>>>", ""},
        {"empty field", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(senderAddressFromFrom(c.field), c.expected) << c.what;
}

TEST(HeaderText, MatchesWhatThePageScannersReadFromAWebmailPage)
{
    // The pair is the sender and then the title, both written as the HTML of a page holds them,
    // with markup characters already escaped.
    const std::string page = test::inboxPageText({{"Tom &amp; Jerry &lt;3", "Caf\xC3\xA9 &amp; CAKE &lt;today&gt;"}});
    const auto titles = mailpage::extractTitles(page);
    const auto senders = mailpage::extractSenders(page);
    // The first elements are read below, which an empty list does not have, so a wrong count has
    // to end the test here.
    ASSERT_EQ(titles.size(), 1u);
    ASSERT_EQ(senders.size(), 1u);
    // The subject is part encoded word and part plain text. Its "&" comes out of the decoding and
    // its "<" stands in the field itself, and both must end up escaped as on the page.
    EXPECT_EQ(titleFromSubject("=?utf-8?Q?Caf=C3=A9_=26_CAKE?= <today>"), titles[0]);
    EXPECT_EQ(senderFromFrom("\"Tom & Jerry <3\" <tj@example.org>"), senders[0]);
}

} // namespace
} // namespace quellix::imap
