// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/classification.h"
#include "checking/spam_log.h"
#include "rules/rule_lists.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::checking {

// One message to judge: its title and sender in the form a webmail page gives them.
struct MessageToJudge {
    std::string_view title;
    std::string_view sender;
    // The sender's mail address where the source shows it (an IMAP From); empty where it does
    // not (the classic page).
    std::string_view senderAddress = {};
};

struct UnknownMessage {
    std::string sender;
    std::string title;
    // As MessageToJudge's: empty where the source shows no address.
    std::string senderAddress = {};
};

// What judging a list of messages decided, each list in the order the messages were given.
struct MessageJudgement {
    std::vector<LogEntry> decisions;     // every message a rule knows, for the log
    std::vector<std::size_t> spam;       // the positions of the spam among the messages given
    std::vector<UnknownMessage> unknown; // for the panes
};

// Judges every message against the lists with one matcher: `PartialMatch::EndsStage` for a page
// load or a loop pass, clear for "Run". A page and a mailbox are judged alike by this.
MessageJudgement judgeMessages(std::span<const MessageToJudge> messages, const RuleLists& lists,
                               PartialMatch partialMatch);

} // namespace quellix::checking
