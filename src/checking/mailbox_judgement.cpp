// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/mailbox_judgement.h"

namespace quellix::checking {

// Judges a mailbox through the same judgeMessages a page uses, then turns the spam positions it
// returns into the uids of those messages.
MailboxJudgement judgeMailboxMessages(std::span<const MailboxMessage> messages, const RuleLists& lists,
                                      PartialMatch partialMatch)
{
    std::vector<MessageToJudge> toJudge;
    toJudge.reserve(messages.size());
    for (const MailboxMessage& message : messages)
        toJudge.push_back({message.title, message.sender, message.senderAddress});
    MessageJudgement judged = judgeMessages(toJudge, lists, partialMatch);
    MailboxJudgement judgement{std::move(judged.decisions), {}, std::move(judged.unknown)};
    judgement.spamUids.reserve(judged.spam.size());
    // Positions fit `messages` because `toJudge` was filled in the same order: uids 40, 38, 31
    // with spam at 0 and 2 give 40, 31.
    for (const std::size_t position : judged.spam)
        judgement.spamUids.push_back(messages[position].uid);
    return judgement;
}

} // namespace quellix::checking
