// The demo mailbox's model: what it is seeded with, delivery, deletion, and that the rules the
// README suggests tell its spam from its wanted mail.
#include "demo/mailbox.h"

#include "checking/classification.h"
#include "demo/demo_test_support.h"
#include "text/ascii_case.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace quellix::demo {
namespace {

using test::idsOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

long countKind(const std::vector<Message>& messages, MailKind kind)
{
    return std::count_if(messages.begin(), messages.end(),
                         [kind](const Message& message) { return message.mail.kind == kind; });
}

Mail mail(std::string title, MailKind kind = MailKind::Wanted)
{
    return Mail{"Sender", std::move(title), "", "", kind, false};
}

// Every message the seeded mailbox holds or will receive, delivering all waiting mail.
std::vector<Message> everySeededMessage()
{
    Mailbox mailbox = Mailbox::seeded();
    while (mailbox.checkMail() > 0) {
    }
    return mailbox.messages();
}

TEST(Mailbox, IsSeededWithSpamAndWantedMailInTheInboxAndOnTheWay)
{
    const Mailbox mailbox = Mailbox::seeded();
    EXPECT_EQ(mailbox.messages().size(), 12u);
    EXPECT_EQ(countKind(mailbox.messages(), MailKind::Spam), 6);
    EXPECT_EQ(mailbox.waitingCount(), 12u);
    EXPECT_FALSE(mailbox.contacts().empty());

    const std::vector<Message> all = everySeededMessage();
    ASSERT_EQ(all.size(), 24u);
    EXPECT_EQ(countKind(all, MailKind::Spam), 12);
    std::set<int> ids;
    for (const Message& message : all) {
        ids.insert(message.id);
        // An empty sender or title would upset the pairing of titles and senders in the page.
        EXPECT_FALSE(message.mail.sender.empty()) << message.id;
        EXPECT_FALSE(message.mail.title.empty()) << message.id;
    }
    EXPECT_EQ(ids.size(), all.size()) << "ids must be unique";
    EXPECT_EQ(idsOf(Mailbox::seeded()), idsOf(mailbox)) << "the seed is the same every time";
}

TEST(Mailbox, EveryDeliveryBringsSpamAndWantedMail)
{
    Mailbox mailbox = Mailbox::seeded();
    while (mailbox.waitingCount() > 0) {
        const std::size_t before = mailbox.messages().size();
        ASSERT_EQ(mailbox.checkMail(), Mailbox::kDeliveredPerCheck);
        const std::vector<Message> delivered(mailbox.messages().begin(),
                                             mailbox.messages().begin() +
                                                 static_cast<std::ptrdiff_t>(Mailbox::kDeliveredPerCheck));
        EXPECT_EQ(mailbox.messages().size(), before + Mailbox::kDeliveredPerCheck);
        EXPECT_GT(countKind(delivered, MailKind::Spam), 0);
        EXPECT_GT(countKind(delivered, MailKind::Wanted), 0);
    }
    EXPECT_EQ(mailbox.checkMail(), 0u) << "nothing left to deliver";
}

TEST(Mailbox, DeliversWaitingMailUnreadOnTopInTheOrderItArrives)
{
    Mailbox mailbox({mail("kept")}, {mail("first"), mail("second"), mail("third"), mail("fourth")},
                    {});
    EXPECT_THAT(idsOf(mailbox), ElementsAre(1));

    EXPECT_EQ(mailbox.checkMail(), 3u);
    EXPECT_THAT(idsOf(mailbox), ElementsAre(4, 3, 2, 1));
    EXPECT_TRUE(mailbox.messages().front().mail.unread);
    EXPECT_EQ(mailbox.messages().front().mail.title, "third");
    EXPECT_EQ(mailbox.waitingCount(), 1u);

    EXPECT_EQ(mailbox.checkMail(), 1u);
    EXPECT_THAT(idsOf(mailbox), ElementsAre(5, 4, 3, 2, 1));
    EXPECT_EQ(mailbox.checkMail(), 0u);
}

TEST(Mailbox, RemovesExactlyTheNamedMessages)
{
    Mailbox mailbox({mail("a"), mail("b"), mail("c"), mail("d")}, {mail("waiting")}, {});
    // 9 is not in the inbox, 5 still waits: neither is touched.
    EXPECT_EQ(mailbox.remove({3, 1, 9, 5}), 2u);
    EXPECT_THAT(idsOf(mailbox), ElementsAre(2, 4));
    EXPECT_EQ(mailbox.waitingCount(), 1u);
    EXPECT_EQ(mailbox.remove({3}), 0u) << "deleting twice deletes nothing more";
    EXPECT_EQ(mailbox.remove({}), 0u);
    EXPECT_THAT(idsOf(mailbox), ElementsAre(2, 4));

    // Ids are never reused: delivered mail keeps the id it was given.
    mailbox.checkMail();
    EXPECT_THAT(idsOf(mailbox), ElementsAre(5, 2, 4));
}

TEST(Mailbox, FindsAndMarksMessagesRead)
{
    Mail unread = mail("unread");
    unread.unread = true;
    Mailbox mailbox({unread}, {}, {});
    ASSERT_TRUE(mailbox.find(1).has_value());
    EXPECT_TRUE(mailbox.find(1)->mail.unread);
    mailbox.markRead(1);
    EXPECT_FALSE(mailbox.find(1)->mail.unread);
    EXPECT_FALSE(mailbox.find(2).has_value());
    mailbox.remove({1});
    EXPECT_FALSE(mailbox.find(1).has_value());
    EXPECT_THAT(mailbox.messages(), IsEmpty());
}

// The README tells a newcomer to try these rules on the demo mailbox: with them Quellix must
// delete every spam message and keep every wanted one, as a page load judges and as "Run"
// judges (the page gives the titles lower-cased).
TEST(Mailbox, SuggestedRulesCatchAllSpamAndNoWantedMail)
{
    const checking::RuleMatcher matcher(suggestedRules());
    for (const bool partialEndsStage : {true, false}) {
        for (const Message& message : everySeededMessage()) {
            const auto judged = matcher.classify(text::lowerAscii(message.mail.title),
                                                 message.mail.sender, partialEndsStage);
            EXPECT_EQ(judged.isSpam, message.mail.kind == MailKind::Spam)
                << message.mail.sender << " / " << message.mail.title << judged.ruleText;
        }
    }
}

} // namespace
} // namespace quellix::demo
