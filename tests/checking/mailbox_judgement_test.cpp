// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/mailbox_judgement.h"

#include <gtest/gtest.h>

#include <vector>

namespace quellix::checking {
namespace {

// Checks how a single call to judgeMailboxMessages sorts a list of messages into three results:
// the decisions with the rule behind each, the UIDs judged spam, and the messages no rule settled.
// Each test builds its own rule lists and messages, so no state passes between them. The helper
// below flattens every decision into one string of verdict, sender, title and rule text, which
// lets a test compare a whole sequence, order included, in one expectation.
std::vector<std::string> rulesOf(const MailboxJudgement& judgement)
{
    std::vector<std::string> rules;
    // The rule text brings its own leading space, so the colon added here is enough to give the ":
    // Rule:" seen in the expected strings.
    for (const LogEntry& entry : judgement.decisions)
        rules.push_back((entry.isSpam ? "spam " : "not-spam ") + entry.sender + "/" + entry.title + ":" +
                        entry.ruleText);
    return rules;
}

TEST(MailboxJudgement, DecidesEachMessageInTheOrderGiven)
{
    // The flag asks for a match of the whole text. Ann Lee is the one entry that has it, which is
    // why that decision alone reads "perfect match".
    const RuleLists lists{.spam = {{"pills", false}},
                          .notSpam = {{"invoice", false}},
                          .friends = {{"Ann Lee", true}},
                          .notFriends = {{"bulk", false}}};
    // Newest first, as a mailbox is judged; UIDs need not follow one another.
    const std::vector<MailboxMessage> messages = {
        {907, "cheap pills", "Mailer"}, {88, "your invoice", "Shop"}, {70, "hello", "Someone"},
        {12, "lunch?", "Ann Lee"},      {11, "news", "bulk sender"},  {3, "", ""},
    };
    const MailboxJudgement judgement = judgeMailboxMessages(messages, lists, PartialMatch::EndsStage);
    // Six messages give four decisions: UIDs 70 and 3 match no rule and must be absent here.
    EXPECT_EQ(rulesOf(judgement), (std::vector<std::string>{
                                      "spam Mailer/cheap pills: Rule: spam_list=pills partial match",
                                      "not-spam Shop/your invoice: Rule: not_spam_list=invoice partial match",
                                      "not-spam Ann Lee/lunch?: Rule: Friends_list=Ann Lee perfect match",
                                      "spam bulk sender/news: Rule: Not_Friend_list=bulk partial match",
                                  }));
    EXPECT_EQ(judgement.spamUids, (std::vector<std::uint32_t>{907, 11}));
    // An assertion that stops the test, since the lines below index both elements. The message
    // with empty sender and title must be kept as unknown, not dropped.
    ASSERT_EQ(judgement.unknown.size(), 2u);
    EXPECT_EQ(judgement.unknown[0].sender, "Someone");
    EXPECT_EQ(judgement.unknown[0].title, "hello");
    EXPECT_EQ(judgement.unknown[1].sender, "");
    EXPECT_EQ(judgement.unknown[1].title, "");
}

// A page load ends a stage at its first partial match; "Run" lets a later one replace it.
TEST(MailboxJudgement, PartialMatchesEndTheStageOnlyWhenAsked)
{
    // Both entries occur in the title "cheap pills", so the rule named in the decision shows which
    // match was kept.
    const RuleLists lists{.spam = {{"cheap", false}, {"pills", false}}};
    const std::vector<MailboxMessage> messages = {{5, "cheap pills", "Mailer"}};
    struct Case {
        PartialMatch partialMatch;
        const char* rule;
    };
    for (const Case c : {Case{PartialMatch::EndsStage, " Rule: spam_list=cheap partial match"},
                         Case{PartialMatch::GivesWayToLater, " Rule: spam_list=pills partial match"}}) {
        const MailboxJudgement judgement = judgeMailboxMessages(messages, lists, c.partialMatch);
        ASSERT_EQ(judgement.decisions.size(), 1u);
        EXPECT_EQ(judgement.decisions[0].ruleText, c.rule);
        EXPECT_TRUE(judgement.decisions[0].isSpam);
        // The verdict and the UID are the same in both modes; the choice of mode changes just the
        // rule that is reported.
        EXPECT_EQ(judgement.spamUids, std::vector<std::uint32_t>{5});
    }
}

TEST(MailboxJudgement, AnEmptyMailboxDecidesNothing)
{
    // A rule is present, so the empty results come from the lack of messages and not from the lack
    // of rules.
    const RuleLists lists{.spam = {{"pills", false}}};
    const MailboxJudgement judgement = judgeMailboxMessages({}, lists, PartialMatch::GivesWayToLater);
    EXPECT_TRUE(judgement.decisions.empty());
    EXPECT_TRUE(judgement.spamUids.empty());
    EXPECT_TRUE(judgement.unknown.empty());
}

} // namespace
} // namespace quellix::checking
