// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/day_counters.h"
#include "checking/inbox_controls.h"
#include "checking/message_judgement.h"
#include "checking/spam_log.h"
#include "mailpage/inbox_layout.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace quellix::checking {

// The two panes across the top of the main window: unknown senders (`sender_lv`) and unknown
// titles (`lv`), row j of one belonging with row j of the other.
class HarvestPanes {
public:
    virtual ~HarvestPanes() = default;
    // Empties the senders pane, then the titles pane.
    virtual void clear() = 0;
    // Adds a row to the senders pane, then one to the titles pane; `senderAddress` is empty
    // where the page shows none.
    virtual void appendRow(const std::string& sender, const std::string& title, const std::string& senderAddress) = 0;
};

// What a check works on besides the page text and the lists.
struct CheckPassParts {
    InboxControls& page; // ticks the spam and presses the page's delete button
    HarvestPanes& panes;
    const SpamLog& log;
    DayCounters& counters;
    // Called after the check's deleted spam was counted, so the status bar follows.
    std::function<void()> countChanged;
    // How a classic page names its message boxes and its delete control.
    const mailpage::InboxLayout& layout = mailpage::classicLayout();
};

// What acting on the page's spam did.
struct PageAction {
    bool deletePressed = false; // the page's delete control was pressed: the page may change
    std::size_t deleted = 0;    // the spam that press took, counted once it was pressed
};

struct AppliedJudgement {
    PageAction action;
    // Why the log could not be written; the log file then holds what it held before.
    std::optional<std::string> logFailure;
    // Why the count of deleted spam could not be saved.
    std::optional<std::string> countFailure;
};

// Applies what a check decided, in the order every check keeps: the panes are emptied, every
// decision is logged in one write of the log before the page is touched (a log that cannot
// be written does not keep the spam from being deleted), `act` ticks or selects the spam and
// presses delete, the unknown messages go into the panes, and once delete was pressed the spam
// it took is added to today's count in one write. `act` reports the page's failures in what
// it returns; the log's and the counters' are returned here, never thrown.
AppliedJudgement applyJudgement(const MessageJudgement& judgement, CheckPassParts& parts,
                                const std::function<PageAction()>& act);

} // namespace quellix::checking
