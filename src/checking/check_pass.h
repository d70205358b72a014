// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/inbox_controls.h"
#include "checking/judgement_application.h"
#include "mailpage/inbox_layout.h"
#include "rules/rule_lists.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::checking {

// A spam message logged but not ticked, counted or deleted, and why: its box is missing, is
// no checkbox, would not stay ticked, or does not stand in the row of the title and sender
// judged (OtherRow, also when the check itself found no such row and asked the page nothing).
struct LeftAloneMessage {
    std::size_t position;
    TickState reason; // never Ticked
};

struct CheckPassOutcome {
    // The messages the page shows (its titles), and those of them no rule knows.
    std::size_t readCount = 0;
    std::size_t unknownCount = 0;
    // Spam messages whose boxes are ticked after the check; they are counted as deleted once
    // the delete button was pressed.
    std::size_t tickedCount = 0;
    // The page's delete button was found and pressed: a page load may follow.
    bool deletePressed = false;
    // Spam messages logged but not ticked, in page order.
    std::vector<LeftAloneMessage> leftAlone;
    // Boxes the check did not tick that the page kept ticked: delete was not pressed, since it
    // would have taken those messages too.
    std::vector<std::string> strayTicked;
    // Fields of the delete's form that select messages the check did not tick, and what that
    // form holds that cannot be looked into (as TickReport names them): delete was not
    // pressed either.
    std::vector<std::string> straySelections;
    std::vector<std::string> unseenParts;
    // Set when ticking failed outright: the page did not answer as it did when it was read, so
    // nothing is counted as deleted. What the check decided is logged and shown all the same.
    std::optional<std::string> stoppedBy;
    // Why the log could not be written; the log file then holds what it held before.
    std::optional<std::string> logFailure;
    // Why the count of deleted spam could not be saved.
    std::optional<std::string> countFailure;
    // The layout of the page checked, whose box ids the report names.
    const mailpage::InboxLayout* layout = &mailpage::classicLayout();

    // The text for the user naming every problem of the check, one per line; empty when there
    // was none. `logPath` names the log file.
    std::string problemReport(std::string_view logPath) const;
};

// One check of the inbox page. Every message (the titles in page order, each with the sender
// at the same position, an empty sender when the page has fewer senders than titles) is
// judged against `lists`, and every judged message is logged, in one write of the log. The
// unknown messages go into the panes, which hold nothing else afterwards.
//
// A spam message is ticked only when its checkbox stands in a message row that names exactly
// its title and its sender, as the page text gave them, and the page still shows that row as
// it was read: whatever a title, a sender or the page holds, no other row's box is ticked. All
// spam is ticked in one call into the page, which also unticks every box the check did not
// tick and then presses the delete button, only when that takes exactly the spam ticked (no
// other box stayed ticked, no field of the form selects another message, and the form holds
// no frame or control that cannot be looked into). Once it was pressed, the ticked spam is
// added to today's count in one write. The log is written once, before the page is touched.
// Problems are reported in the outcome: failures of the page, the log and the counters are
// never thrown.
CheckPassOutcome runCheckPass(std::string_view pageText, const RuleLists& lists, PartialMatch partialMatch,
                              CheckPassParts& parts);

} // namespace quellix::checking
