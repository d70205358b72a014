// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/inbox_controls.h"
#include "checking/judgement_application.h"
#include "mailpage/layout_row.h"
#include "mailpage/site_layout.h"
#include "rules/rule_lists.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::checking {

// Why a spam row of a page read through a site layout was logged but not deleted.
enum class RowLeftAloneReason {
    NoIdentity,     // the row has no identity, so nothing names it to the page
    SharedIdentity, // another row has the same identity
    Missing,        // the page no longer shows one row with the identity
    Changed,        // the row no longer shows the title and sender judged
    NotSelected,    // the page would not select the row
    NotRemoved,     // delete was pressed, but the page still shows the row
};

struct LeftAloneRow {
    std::size_t position; // among the rows read, from 0
    std::string identity; // as the page gave it; empty when none
    RowLeftAloneReason reason;
};

struct LayoutPassOutcome {
    // The rows read, and those of them no rule knows.
    std::size_t readCount = 0;
    std::size_t unknownCount = 0;
    // The spam rows the page removed after delete was pressed: the only ones counted.
    std::size_t deletedCount = 0;
    // The layout's delete control was pressed: the list may change.
    bool deletePressed = false;
    // Spam rows logged but not deleted, in page order.
    std::vector<LeftAloneRow> leftAlone;
    // Rows the check did not ask for that the page kept selected: delete was not pressed.
    std::vector<std::string> straySelected;
    // Why delete was not pressed although every spam row was selected; empty otherwise.
    std::string notPressedBecause;
    // Delete was not pressed because a spam row could not be selected, or another row stayed
    // selected, so the selected spam was not deleted either.
    bool heldBack = false;
    // Set when selecting failed outright: nothing is counted as deleted.
    std::optional<std::string> stoppedBy;
    // Set when delete was pressed on a layout that names the notices of its outcome and the
    // site did not confirm it: nothing is counted as deleted.
    std::optional<DeleteOutcome> unconfirmedDelete;
    std::optional<std::string> logFailure;
    std::optional<std::string> countFailure;

    // The text for the user naming every problem of the check, one per line; empty when there
    // was none. `logPath` names the log file.
    std::string problemReport(std::string_view logPath) const;
};

// One check of an inbox read through `layout`: every row is judged from its own title and
// sender (rows are never paired by their place), and every judged row is logged, in one
// write of the log, before the page is touched. The unknown rows go into the panes, which
// hold nothing else afterwards.
//
// Only spam rows whose identity no other row shares are asked of the page, in one call that
// selects exactly them, checks that each still shows what was judged and that nothing else is
// selected, and only then presses delete. Only the asked rows the page then removed are
// counted as deleted, in one write; whatever the page answers beyond them counts for nothing.
// On a layout that names the notices of a delete's outcome, none is counted unless the site
// confirmed the delete: a site may hide the rows at the press whatever its server answers.
// Problems are reported in the outcome: failures of the page, the log and the counters are
// never thrown.
LayoutPassOutcome runLayoutCheckPass(std::span<const mailpage::LayoutRow> rows, const mailpage::SiteLayout& layout,
                                     const RuleLists& lists, PartialMatch partialMatch, CheckPassParts& parts);

} // namespace quellix::checking
