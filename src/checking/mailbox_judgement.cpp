// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/mailbox_judgement.h"

#include "checking/classification.h"

namespace quellix::checking {

// Classifies each message once and files it either as unknown or as a decision, with spam also
// listed by uid: one spam, one unknown and one wanted message give two decisions, one uid and one
// unknown.
MailboxJudgement judgeMailboxMessages(std::span<const MailboxMessage> messages, const RuleLists& lists,
                                      bool partialEndsStage)
{
    // Built once from the lists and used for the whole batch.
    const RuleMatcher matcher(lists);
    MailboxJudgement judgement;
    for (const MailboxMessage& message : messages) {
        Classification decision = matcher.classify(message.title, message.sender, partialEndsStage);
        if (decision.isUnknown()) {
            judgement.unknown.push_back({message.sender, message.title});
            continue;
        }
        if (decision.isSpam)
            judgement.spamUids.push_back(message.uid);
        // The rule text is moved out, so `decision.ruleText` must not be read after this.
        judgement.decisions.push_back({message.sender, message.title, std::move(decision.ruleText), decision.isSpam});
    }
    return judgement;
}

} // namespace quellix::checking
