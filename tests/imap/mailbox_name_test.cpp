// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/mailbox_name.h"

#include <gtest/gtest.h>

#include <string>

namespace quellix::imap {
namespace {

// Joins `times` copies of `piece`; zero or a negative count gives an empty string.
std::string repeated(const std::string& piece, int times)
{
    std::string text;
    for (int n = 0; n < times; ++n)
        text += piece;
    return text;
}

TEST(MailboxName, GoesToImapAndBackUnchanged)
{
    struct Case {
        const char* what;
        std::string name;
        std::string imap;
    };
    // Each encoded run is the character's UTF-16 bits in groups of six: U+00FC is 000000 001111
    // 110000, hence "&APw-". A comma stands for base64's slash, and a literal ampersand becomes
    // "&-". Literals are split after an escape such as \x01 where a following "b" would be read as
    // another hex digit.
    const Case cases[] = {
        {"plain ASCII", "INBOX", "INBOX"},
        {"blanks and punctuation", "Junk E-mail/2026 (old)", "Junk E-mail/2026 (old)"},
        {"an ampersand", "Tom & Jerry", "Tom &- Jerry"},
        {"Latin letters",
         "Entw\xC3\xBC"
         "rfe",
         "Entw&APw-rfe"},
        {"a run at the end", "Corbeille \xC3\xA0", "Corbeille &AOA-"},
        {"CJK between ASCII", "~peter/mail/\xE5\x8F\xB0\xE5\x8C\x97/x", "~peter/mail/&U,BTFw-/x"},
        {"outside the BMP", "\xF0\x9F\x98\x80", "&2D3eAA-"},
        {"a control character",
         "a\x01"
         "b",
         "a&AAE-b"},
        {"control characters and ampersands in turn", repeated("\x01&", 30), repeated("&AAE-&-", 30)},
        {"lone control characters",
         repeated("\x01"
                  "a",
                  30),
         repeated("&AAE-a", 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty result equals no string, so a name the encoder refuses fails here too.
        EXPECT_EQ(mailboxNameToImap(c.name), c.imap);
        EXPECT_EQ(mailboxNameFromImap(c.imap), c.name);
    }
}

TEST(MailboxName, NameThatIsNoUtf8IsNotSent)
{
    // In turn: a lead byte with nothing after it, a two-byte sequence cut short, and a byte that
    // UTF-8 never uses.
    for (const std::string& name : {std::string("Caf\xE9"), std::string("\xC3"),
                                    std::string("a\xFF"
                                                "b")}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(mailboxNameToImap(name).has_value());
    }
}

TEST(MailboxName, ServerNameThatIsNoModifiedUtf7KeepsWhatCannotBeRead)
{
    // A raw 8-bit byte is not modified UTF-7; it stays, and the rest is still read.
    EXPECT_EQ(mailboxNameFromImap("Caf\xE9 &AOA-"), "Caf\xE9 \xC3\xA0");
    // Without an ampersand there is no run to decode.
    EXPECT_EQ(mailboxNameFromImap("Trash"), "Trash");
}

} // namespace
} // namespace quellix::imap
