// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/judgement_application.h"

#include "platform/io_error.h"

namespace quellix::checking {

// Turns a finished judgement into effects on log, page, panes and counters. Failed log and count
// writes come back as text in `applied`, while anything `act` throws reaches the caller, with the
// panes already emptied.
AppliedJudgement applyJudgement(const MessageJudgement& judgement, CheckPassParts& parts,
                                const std::function<PageAction()>& act)
{
    AppliedJudgement applied;
    parts.panes.clear();
    if (!judgement.decisions.empty()) {
        try {
            parts.log.writeAll(judgement.decisions);
        } catch (const IoError& error) {
            applied.logFailure = error.what();
        }
    }
    applied.action = act();
    for (const UnknownMessage& message : judgement.unknown)
        parts.panes.appendRow(message.sender, message.title, message.senderAddress);
    // Counted only once deleted: a check cut short never counts spam the page still holds.
    if (applied.action.deletePressed) {
        // A pressed delete that took nothing still passes 0 to the counters. When the count
        // throws, `countChanged` is skipped.
        try {
            parts.counters.countDeletedSpam(applied.action.deleted);
            if (parts.countChanged)
                parts.countChanged();
        } catch (const IoError& error) {
            applied.countFailure = error.what();
        }
    }
    return applied;
}

} // namespace quellix::checking
