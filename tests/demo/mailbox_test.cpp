// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <string>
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

// What `checks` presses of check-mail bring to a seeded mailbox with endless arrivals, one
// delivery per press, each in page order.
std::vector<std::vector<Message>> endlessDeliveries(std::size_t checks)
{
    Mailbox mailbox = Mailbox::seeded(Arrivals::Endless);
    std::vector<std::vector<Message>> deliveries;
    for (std::size_t i = 0; i < checks; ++i) {
        const auto count = static_cast<std::ptrdiff_t>(mailbox.checkMail());
        deliveries.emplace_back(mailbox.messages().begin(), mailbox.messages().begin() + count);
    }
    return deliveries;
}

// The deliveries of the twelve messages the seeded mailbox has on the way.
constexpr std::size_t kListedDeliveries = 4;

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

TEST(Mailbox, EndlessArrivalsBringNewSpamAndWantedMailOnEveryCheck)
{
    constexpr std::size_t kChecks = 400;
    const auto deliveries = endlessDeliveries(kChecks);
    ASSERT_EQ(deliveries.size(), kChecks);
    // The seeded mail first, as without endless arrivals.
    Mailbox listed = Mailbox::seeded();
    for (std::size_t i = 0; i < kListedDeliveries; ++i) {
        listed.checkMail();
        EXPECT_EQ(deliveries[i], std::vector<Message>(listed.messages().begin(), listed.messages().begin() + 3))
            << "delivery " << i;
    }
    EXPECT_EQ(listed.waitingCount(), 0u);

    const std::vector<int> inboxIds = idsOf(Mailbox::seeded());
    std::set<int> ids(inboxIds.begin(), inboxIds.end());
    std::set<std::string> titles;
    std::set<std::size_t> wantedPlaces;
    for (std::size_t i = 0; i < deliveries.size(); ++i) {
        const std::vector<Message>& delivery = deliveries[i];
        ASSERT_EQ(delivery.size(), Mailbox::kDeliveredPerCheck) << "delivery " << i;
        EXPECT_GT(countKind(delivery, MailKind::Spam), 0) << "delivery " << i;
        EXPECT_GT(countKind(delivery, MailKind::Wanted), 0) << "delivery " << i;
        for (std::size_t place = 0; place < delivery.size(); ++place) {
            const Message& message = delivery[place];
            EXPECT_TRUE(ids.insert(message.id).second) << "id " << message.id << " repeats";
            EXPECT_FALSE(message.mail.sender.empty()) << message.id;
            EXPECT_FALSE(message.mail.date.empty()) << message.id;
            EXPECT_TRUE(message.mail.unread) << message.id;
            if (i >= kListedDeliveries) {
                EXPECT_TRUE(titles.insert(message.mail.title).second) << message.mail.title;
                if (message.mail.kind == MailKind::Wanted)
                    wantedPlaces.insert(place);
            }
        }
    }
    EXPECT_EQ(wantedPlaces, (std::set<std::size_t>{0, 1, 2})) << "wanted mail stands at every place";

    Mailbox mailbox = Mailbox::seeded(Arrivals::Endless);
    for (std::size_t i = 0; i < kChecks; ++i)
        mailbox.checkMail();
    EXPECT_EQ(mailbox.checkCount(), kChecks);
    EXPECT_EQ(mailbox.waitingCount(), 0u) << "made-up mail never waits";
    EXPECT_EQ(mailbox.messages().size(), 12 + kChecks * Mailbox::kDeliveredPerCheck);
    EXPECT_EQ(endlessDeliveries(kChecks), deliveries) << "the stream is the same every time";
}

TEST(Mailbox, DeliversWaitingMailUnreadOnTopInTheOrderItArrives)
{
    Mailbox mailbox({mail("kept")}, {mail("first"), mail("second"), mail("third"), mail("fourth")}, {});
    EXPECT_THAT(idsOf(mailbox), ElementsAre(1));

    EXPECT_EQ(mailbox.checkMail(), 3u);
    EXPECT_THAT(idsOf(mailbox), ElementsAre(4, 3, 2, 1));
    EXPECT_TRUE(mailbox.messages().front().mail.unread);
    EXPECT_EQ(mailbox.messages().front().mail.title, "third");
    EXPECT_EQ(mailbox.waitingCount(), 1u);

    EXPECT_EQ(mailbox.checkMail(), 1u);
    EXPECT_THAT(idsOf(mailbox), ElementsAre(5, 4, 3, 2, 1));
    EXPECT_EQ(mailbox.checkMail(), 0u);
    EXPECT_EQ(mailbox.checkCount(), 3u) << "a check that brought nothing counts too";
}

TEST(Mailbox, EndlessMailFollowsTheWaitingMailWithIdsOfItsOwn)
{
    Mailbox mailbox({mail("kept")}, {mail("first"), mail("second")}, {}, Arrivals::Endless);
    EXPECT_EQ(mailbox.checkMail(), 3u);
    EXPECT_THAT(idsOf(mailbox), ElementsAre(4, 3, 2, 1));
    EXPECT_EQ(mailbox.messages()[1].mail.title, "second");
    EXPECT_THAT(mailbox.messages().front().mail.title, ::testing::EndsWith(" #4"));
    mailbox.remove({4});
    EXPECT_EQ(mailbox.checkMail(), 3u);
    EXPECT_THAT(idsOf(mailbox), ElementsAre(7, 6, 5, 3, 2, 1)) << "a deleted id is not given again";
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
// The same for the endless arrivals, whose wanted mail no rule knows: it goes to the panes of
// unknown senders and titles, never into the log.
TEST(Mailbox, SuggestedRulesCatchAllSpamAndNoWantedMail)
{
    const std::vector<Message> seeded = everySeededMessage();
    std::vector<Message> messages = seeded;
    for (const auto& delivery : endlessDeliveries(100))
        messages.insert(messages.end(), delivery.begin(), delivery.end());
    const checking::RuleMatcher matcher(suggestedRules());
    for (const checking::PartialMatch partialMatch :
         {checking::PartialMatch::EndsStage, checking::PartialMatch::GivesWayToLater}) {
        for (const Message& message : messages) {
            const std::string title = text::lowerAscii(message.mail.title);
            const auto judged = matcher.classify(title, message.mail.sender, partialMatch);
            EXPECT_EQ(judged.isSpam, message.mail.kind == MailKind::Spam)
                << message.mail.sender << " / " << message.mail.title << judged.ruleText;
            const bool madeUp = message.id > static_cast<int>(seeded.size());
            if (madeUp && message.mail.kind == MailKind::Wanted) {
                EXPECT_FALSE(matcher.matchesAny(title, message.mail.sender)) << message.mail.title;
            }
        }
    }
}

} // namespace
} // namespace quellix::demo
