// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/message_judgement.h"

#include "checking/classification.h"

namespace quellix::checking {

// Sorts each message into unknown or decided with one matcher built from the lists, and copies the
// viewed text into strings, so the result does not depend on the caller's buffers.
MessageJudgement judgeMessages(std::span<const MessageToJudge> messages, const RuleLists& lists,
                               PartialMatch partialMatch)
{
    const RuleMatcher matcher(lists);
    MessageJudgement judgement;
    for (std::size_t n = 0; n < messages.size(); ++n) {
        const MessageToJudge& message = messages[n];
        Classification decision = matcher.classify(message.title, message.sender, partialMatch, message.senderAddress);
        if (decision.isUnknown()) {
            judgement.unknown.push_back({std::string(message.sender), std::string(message.title),
                                         std::string(message.senderAddress)});
            continue;
        }
        // `n` counts unknown messages too, so it indexes `messages`, not `decisions`: for an
        // unknown, a spam and a known good message, `spam` holds 1 while `decisions` holds two
        // entries, the spam first.
        if (decision.isSpam)
            judgement.spam.push_back(n);
        judgement.decisions.push_back({std::string(message.sender), std::string(message.title),
                                       std::move(decision.ruleText), decision.isSpam,
                                       std::string(message.senderAddress)});
    }
    return judgement;
}

} // namespace quellix::checking
