// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/layout_check_pass.h"

#include "checking/problem_report.h"
#include "text/utf8_cut.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace quellix::checking {
namespace {

// How much of an identity the report names: the page chose it, and a box of the window is no
// place for all of a long one.
constexpr std::size_t kIdentityShown = 80;

// The spam rows to ask of the page: those with an identity no other row shares, since the
// page is asked for a row by its identity alone.
struct SpamRows {
    std::vector<RowSelectRequest> requests;
    std::vector<std::size_t> positions; // of the requested rows, in page order
};

SpamRows spamRows(std::span<const mailpage::LayoutRow> rows, const std::vector<std::size_t>& spam,
                  std::vector<LeftAloneRow>& leftAlone)
{
    std::map<std::string_view, std::size_t> rowsWithIdentity;
    for (const mailpage::LayoutRow& row : rows) {
        if (!row.identity.empty())
            ++rowsWithIdentity[row.identity];
    }
    SpamRows asked;
    for (const std::size_t n : spam) {
        const mailpage::LayoutRow& row = rows[n];
        if (row.identity.empty()) {
            leftAlone.push_back({n, {}, RowLeftAloneReason::NoIdentity});
        } else if (rowsWithIdentity[row.identity] > 1) {
            leftAlone.push_back({n, row.identity, RowLeftAloneReason::SharedIdentity});
        } else {
            asked.requests.push_back({row.identity, row.title, row.sender});
            asked.positions.push_back(n);
        }
    }
    return asked;
}

// Why a row the page did not select was left alone; never asked of a selected one.
RowLeftAloneReason reasonOf(RowSelectState state)
{
    if (state == RowSelectState::Missing)
        return RowLeftAloneReason::Missing;
    if (state == RowSelectState::Changed)
        return RowLeftAloneReason::Changed;
    return RowLeftAloneReason::NotSelected;
}

// Selects the spam rows and presses delete in one call into the page, and notes in `outcome`
// what became of each row. A row counts as deleted only when it was asked for, was selected,
// and is among those the page removed after the press.
PageAction selectSpam(const SpamRows& asked, const mailpage::SiteLayout& layout, InboxControls& page,
                      LayoutPassOutcome& outcome)
{
    if (asked.requests.empty())
        return {};
    try {
        const RowSelectReport report = page.selectRowsAndPress(layout, asked.requests);
        if (report.states.size() != asked.requests.size())
            throw std::runtime_error("the page did not answer for every row");
        const std::set<std::string> removed(report.removed.begin(), report.removed.end());
        bool anySelected = false;
        for (std::size_t i = 0; i < asked.requests.size(); ++i) {
            const std::string& identity = asked.requests[i].identity;
            if (report.states[i] != RowSelectState::Selected) {
                outcome.leftAlone.push_back({asked.positions[i], identity, reasonOf(report.states[i])});
                continue;
            }
            anySelected = true;
            if (!report.pressed)
                continue;
            if (removed.count(identity) != 0)
                ++outcome.deletedCount;
            else
                outcome.leftAlone.push_back({asked.positions[i], identity, RowLeftAloneReason::NotRemoved});
        }
        outcome.deletePressed = report.pressed;
        if (report.pressed && layout.tellsDeleteOutcome() && report.deleteOutcome != DeleteOutcome::Confirmed) {
            outcome.unconfirmedDelete = report.deleteOutcome;
            outcome.deletedCount = 0;
        }
        if (!report.pressed) {
            outcome.straySelected = report.straySelected;
            outcome.notPressedBecause = report.notPressedBecause;
            // Selected rows were not deleted either, when another one could not be selected
            // or one the check did not ask for stayed selected.
            outcome.heldBack = anySelected && outcome.notPressedBecause.empty() && outcome.straySelected.empty();
        }
    } catch (const std::runtime_error& error) {
        // The page is no longer answering as it did when it was read: whatever it did,
        // nothing is counted as deleted.
        outcome.stoppedBy = error.what();
        outcome.deletePressed = false;
        outcome.deletedCount = 0;
    }
    std::stable_sort(outcome.leftAlone.begin(), outcome.leftAlone.end(),
                     [](const LeftAloneRow& a, const LeftAloneRow& b) { return a.position < b.position; });
    return {outcome.deletePressed, outcome.deletedCount};
}

// Why the site's answer to a delete was no confirmation.
std::string unconfirmedBecause(DeleteOutcome outcome)
{
    switch (outcome) {
    case DeleteOutcome::Refused:
        return "it told of an error";
    case DeleteOutcome::PageLeft:
        return "the page left the inbox";
    case DeleteOutcome::RowsBack:
        return "it showed the rows again";
    case DeleteOutcome::NoAnswer:
        return "no confirmation came in time";
    case DeleteOutcome::NotTold:
    case DeleteOutcome::Confirmed:
        break;
    }
    return "it told nothing";
}

// The rows named in a line: by identity where they have one, else by their place in the list.
std::vector<std::string> rowNames(const std::vector<LeftAloneRow>& rows, RowLeftAloneReason reason)
{
    std::vector<std::string> names;
    for (const LeftAloneRow& row : rows) {
        if (row.reason != reason)
            continue;
        names.push_back(row.identity.empty()
                            ? "row " + std::to_string(row.position + 1)
                            : std::string(text::cutWithoutSplittingUtf8(row.identity, kIdentityShown)));
    }
    return names;
}

// One line of the report for the rows left alone for `reason`, or nothing.
std::optional<std::string> leftAloneLine(const std::vector<LeftAloneRow>& rows, RowLeftAloneReason reason)
{
    const std::vector<std::string> names = rowNames(rows, reason);
    if (names.empty())
        return std::nullopt;
    const bool one = names.size() == 1;
    const std::string list = quotedList(names);
    const std::string consequence = one ? ": that spam message was logged but not ticked, counted or deleted."
                                        : ": those spam messages were logged but not ticked, counted or deleted.";
    switch (reason) {
    case RowLeftAloneReason::NoIdentity:
        return (one ? "The row " + list + " has no identity" : "The rows " + list + " have no identity") + consequence;
    case RowLeftAloneReason::SharedIdentity:
        return (one ? "The row " + list + " shares its identity with another row"
                    : "The rows " + list + " share their identities with other rows") +
               consequence;
    case RowLeftAloneReason::Missing:
        return (one ? "The page no longer shows one row " + list : "The page no longer shows one row each of " + list) +
               consequence;
    case RowLeftAloneReason::Changed:
        return (one ? "The row " + list + " no longer shows the title and sender judged"
                    : "The rows " + list + " no longer show the titles and senders judged") +
               consequence;
    case RowLeftAloneReason::NotSelected:
        return "The page would not select " + list + consequence;
    case RowLeftAloneReason::NotRemoved:
        return "The page still shows " + list + " after delete was pressed" +
               (one ? ": that spam message was logged but not counted as deleted."
                    : ": those spam messages were logged but not counted as deleted.");
    }
    return std::nullopt;
}

} // namespace

LayoutPassOutcome runLayoutCheckPass(std::span<const mailpage::LayoutRow> rows, const mailpage::SiteLayout& layout,
                                     const RuleLists& lists, PartialMatch partialMatch, CheckPassParts& parts)
{
    std::vector<MessageToJudge> messages;
    messages.reserve(rows.size());
    for (const mailpage::LayoutRow& row : rows)
        messages.push_back({row.title, row.sender, row.senderAddress});
    const MessageJudgement judgement = judgeMessages(messages, lists, partialMatch);

    LayoutPassOutcome outcome;
    outcome.readCount = rows.size();
    outcome.unknownCount = judgement.unknown.size();
    const SpamRows asked = spamRows(rows, judgement.spam, outcome.leftAlone);
    AppliedJudgement applied = applyJudgement(judgement, parts,
                                              [&] { return selectSpam(asked, layout, parts.page, outcome); });
    outcome.logFailure = std::move(applied.logFailure);
    outcome.countFailure = std::move(applied.countFailure);
    return outcome;
}

std::string LayoutPassOutcome::problemReport(std::string_view logPath) const
{
    std::vector<std::string> lines;
    if (stoppedBy)
        lines.push_back("Selecting the spam failed (" + *stoppedBy + "): nothing was counted as deleted.");
    if (unconfirmedDelete)
        lines.push_back("The site did not confirm the delete (" + unconfirmedBecause(*unconfirmedDelete) +
                        "): nothing was counted as deleted.");
    for (const RowLeftAloneReason reason :
         {RowLeftAloneReason::NoIdentity, RowLeftAloneReason::SharedIdentity, RowLeftAloneReason::Missing,
          RowLeftAloneReason::Changed, RowLeftAloneReason::NotSelected, RowLeftAloneReason::NotRemoved}) {
        if (auto line = leftAloneLine(leftAlone, reason))
            lines.push_back(std::move(*line));
    }
    addUnpressedLine(lines, "The page kept rows selected that the check did not select", straySelected);
    if (!notPressedBecause.empty())
        lines.push_back("Delete was not pressed (" + notPressedBecause + "): nothing was deleted.");
    if (heldBack)
        lines.push_back("Not every spam row could be selected: the check pressed nothing, so nothing was deleted.");
    addRecordLines(lines, logPath, logFailure, countFailure);
    return joinedLines(lines);
}

} // namespace quellix::checking
