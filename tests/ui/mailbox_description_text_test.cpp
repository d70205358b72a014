// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mailbox_description_text.h"

#include <gtest/gtest.h>

namespace quellix::ui {
namespace {

using imap::MailboxDescription;
using imap::Security;

// The lines "Test" shows, word for word, for each fact they tell; names that hold '%' and
// digits stay as the server gave them.
TEST(MailboxDescriptionTextTest, EachFactIsToldInItsOwnLine)
{
    struct Case {
        MailboxDescription description;
        // The expected text is UTF-8 bytes, decoded with fromUtf8 before comparing, so the
        // accented names match as characters.
        const char* text;
    };
    // The last three flags vary on their own: the third row has a Trash and IDLE but no MOVE. The
    // counts 1, 2 and 0 show that only 1 takes the singular "message". Names such as "100%1 %2"
    // would come out altered if the text were built by chained QString::arg calls that fill
    // markers inside names already inserted.
    const Case cases[] = {
        {{"imap.example.org:993", Security::Tls, "INBOX", 1, "Corbeille \xC3\xA0 papier", true, true, true},
         "Server: imap.example.org:993, TLS\n"
         "Mailbox \"INBOX\": 1 message\n"
         "Trash: \"Corbeille \xC3\xA0 papier\"\n"
         "Moving to the Trash: in one step (MOVE)\n"
         "New mail: reported at once (IDLE)\n"},
        {{"127.0.0.1:1143", Security::Plain,
          "Entw\xC3\xBC"
          "rfe",
          2, "Trash", false, false, false},
         "Server: 127.0.0.1:1143, no encryption (this computer only)\n"
         "Mailbox \"Entw\xC3\xBC"
         "rfe\": 2 messages\n"
         "Trash: none yet; \"Trash\" will be created when the first message is removed\n"
         "Moving to the Trash: copy, then remove (the server has no MOVE)\n"
         "New mail: found by asking now and then (the server has no IDLE)\n"},
        {{"mail.example.net:143", Security::StartTls, "100%1 %2", 0, "Bin %1", true, false, true},
         "Server: mail.example.net:143, STARTTLS\n"
         "Mailbox \"100%1 %2\": 0 messages\n"
         "Trash: \"Bin %1\"\n"
         "Moving to the Trash: copy, then remove (the server has no MOVE)\n"
         "New mail: reported at once (IDLE)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The whole text is compared, so the order of the lines and the line break after the last
        // one count too.
        EXPECT_EQ(MailboxDescriptionText::text(c.description), QString::fromUtf8(c.text));
    }
}

} // namespace
} // namespace quellix::ui
