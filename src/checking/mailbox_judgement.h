// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/message_judgement.h"
#include "checking/spam_log.h"
#include "rules/rule_lists.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quellix::checking {

// One message of a mail account's mailbox, its title and sender already in the form a webmail
// page gives them.
struct MailboxMessage {
    std::uint32_t uid = 0;
    std::string title;
    std::string sender;
    // The address of From's first mailbox; empty for a group or a field that cannot be read.
    std::string senderAddress = {};
};

// What judging a mailbox's messages decided, each list in the order the messages were given.
struct MailboxJudgement {
    std::vector<LogEntry> decisions;     // every message a rule knows, for the log
    std::vector<std::uint32_t> spamUids; // the spam, to move to the Trash
    std::vector<UnknownMessage> unknown; // for the panes
};

// Judges the messages against the lists as the check of a page does (newest first, as
// given): `partialMatch` as for a page load, or for "Run".
MailboxJudgement judgeMailboxMessages(std::span<const MailboxMessage> messages, const RuleLists& lists,
                                      PartialMatch partialMatch);

} // namespace quellix::checking
