// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/clock.h"
#include "checking/mailbox_judgement.h"
#include "mail/account_trouble.h"
#include "mail/mail_account.h"
#include "platform/settings_store.h"
#include "rules/rule_lists.h"

#include <functional>
#include <string>
#include <vector>

namespace quellix::mail {

// What the account checks use of the window they run beside: its settings, rule lists, log
// and clock, the panes of unknown messages and the day counts it shows, its operation gate,
// and where it tells the user of failing accounts. Called on the window's thread only.
class AccountCheckHost {
public:
    virtual ~AccountCheckHost() = default;

    virtual SettingsStore& settings() = 0;
    virtual const RuleLists& currentRuleLists() const = 0;
    // Where the log is written; ends with a separator.
    virtual const std::string& programFolder() const = 0;
    virtual const checking::Clock& clock() const = 0;

    // Runs `work` now, or, while the window is in the middle of an operation (a check of
    // the page, a box), once it ended: the log and the panes are the same.
    virtual void deliver(std::function<void()> work) = 0;
    // Adds a pass's unknown messages to the panes, after what they show, each row once.
    virtual void appendUnknown(const std::vector<checking::UnknownMessage>& unknown) = 0;
    // The day counters changed.
    virtual void showDayCounts() = 0;
    // A file the pass could not write (the log, the counters, the settings), in a box.
    virtual void reportProblem(const std::string& report) = 0;

    // The account fails; `tellNow`: it has just begun failing, and is told now.
    virtual void accountFailing(const MailAccount& account, const AccountTrouble& trouble, bool tellNow) = 0;
    // The account works (again); `tellNow`: it had been failing, and is told so now.
    virtual void accountWorking(const MailAccount& account, bool tellNow) = 0;
    // The account is no more: its trouble, if any, goes.
    virtual void accountGone(const std::string& accountId) = 0;
};

} // namespace quellix::mail
