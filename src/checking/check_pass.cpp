// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/check_pass.h"

#include "checking/classification.h"
#include "mailpage/page_scanners.h"
#include "platform/io_error.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace quellix::checking {
namespace {

// Messages named in one line of the report; a page of thousands names the rest by number.
constexpr std::size_t kNamedInReport = 10;

std::string quotedList(const std::vector<std::string>& texts)
{
    std::string list;
    const std::size_t named = std::min(texts.size(), kNamedInReport);
    for (std::size_t i = 0; i < named; ++i) {
        if (!list.empty())
            list += ", ";
        list += "\"" + texts[i] + "\"";
    }
    if (texts.size() > named)
        list += " and " + std::to_string(texts.size() - named) + " more";
    return list;
}

// The row text names the message judged when it holds exactly that one title and that one
// sender, read as the whole page was read.
bool rowNamesMessage(std::string_view row, const std::string& title, const std::string& sender)
{
    const std::vector<std::string> titles = mailpage::extractTitles(row);
    const std::vector<std::string> senders = mailpage::extractSenders(row);
    return titles.size() == 1 && titles[0] == title && senders.size() == 1 && senders[0] == sender;
}

// One line of the report for the messages left alone for `reason`, or nothing.
std::optional<std::string> leftAloneLine(const std::vector<LeftAloneMessage>& messages, TickState reason,
                                         const mailpage::InboxLayout& layout)
{
    std::vector<std::string> ids;
    for (const LeftAloneMessage& message : messages) {
        if (message.reason == reason)
            ids.push_back(layout.checkboxId(message.position));
    }
    if (ids.empty())
        return std::nullopt;
    const bool one = ids.size() == 1;
    const std::string list = quotedList(ids);
    const std::string consequence = one ? ": that spam message was logged but not ticked, counted or deleted."
                                        : ": those spam messages were logged but not ticked, counted or deleted.";
    switch (reason) {
    case TickState::Ticked:
        return std::nullopt;
    case TickState::Missing:
        return (one ? "The page has no element " : "The page has no elements ") + list + consequence;
    case TickState::NotACheckbox:
        return (one ? "The page's element " + list + " is not a checkbox"
                    : "The page's elements " + list + " are not checkboxes") +
               consequence;
    case TickState::OtherRow:
        return (one ? "The checkbox " + list + " does not stand in the row of the title and sender judged"
                    : "The checkboxes " + list + " do not stand in the rows of the titles and senders judged") +
               consequence;
    case TickState::NotTicked:
        return "The page would not keep " + list + " ticked" + consequence;
    }
    return std::nullopt;
}

// The line of the report for what kept the check from pressing delete, naming `parts`; none
// when there are none.
void addUnpressedLine(std::vector<std::string>& lines, std::string_view what, const std::vector<std::string>& parts)
{
    if (!parts.empty())
        lines.push_back(std::string(what) + " (" + quotedList(parts) +
                        "): the check pressed nothing, so nothing was deleted.");
}

} // namespace

CheckPassOutcome runCheckPass(std::string_view pageText, const RuleLists& lists, bool partialEndsStage,
                              CheckPassParts& parts)
{
    const std::vector<std::string> titles = mailpage::extractTitles(pageText);
    const std::vector<mailpage::SenderInRow> senders = mailpage::extractSendersInRows(pageText);
    const RuleMatcher matcher(lists);
    CheckPassOutcome outcome;
    outcome.layout = &parts.layout;
    std::vector<LogEntry> decisions;
    std::vector<std::string> unknownSenders;
    std::vector<std::string> unknownTitles;
    std::vector<TickRequest> requests;
    std::vector<std::size_t> requestedPositions;
    // Where the last row looked at ends. Message rows stand one after another; a row that
    // begins inside the one before is nested in it or the same row again, never a message row
    // of its own, and skipping it keeps the work within one reading of the page.
    std::size_t rowsLookedAtTo = 0;
    parts.panes.clear();

    for (std::size_t n = 0; n < titles.size(); ++n) {
        const std::string& title = titles[n];
        // A title without a sender cell is still judged (a title rule knows it) and shown.
        const std::string sender(n < senders.size() ? senders[n].sender : std::string_view());
        Classification decision = matcher.classify(title, sender, partialEndsStage);
        if (decision.isUnknown()) {
            unknownSenders.push_back(sender);
            unknownTitles.push_back(title);
            continue;
        }
        decisions.push_back({sender, title, std::move(decision.ruleText), decision.isSpam});
        if (!decision.isSpam)
            continue;
        // Titles and senders are paired by their place in the page; a title that names a
        // second message, or a sender cell the scan could not read, shifts that pairing, and
        // then the box at this place belongs to another message.
        const std::string_view row = n < senders.size() ? senders[n].row : std::string_view();
        const std::size_t rowStart =
            row.empty() ? pageText.size() : static_cast<std::size_t>(row.data() - pageText.data());
        const bool rowOfItsOwn = !row.empty() && rowStart >= rowsLookedAtTo;
        if (rowOfItsOwn)
            rowsLookedAtTo = rowStart + row.size();
        if (!rowOfItsOwn || !rowNamesMessage(row, title, sender)) {
            outcome.leftAlone.push_back({n, TickState::OtherRow});
            continue;
        }
        requests.push_back({parts.layout.checkboxId(n), std::string(row)});
        requestedPositions.push_back(n);
    }

    // One rewrite of the log for the whole check, made before anything is ticked or deleted;
    // a log that cannot be written does not keep the spam from being deleted.
    if (!decisions.empty()) {
        try {
            parts.log.writeAll(decisions);
        } catch (const IoError& error) {
            outcome.logFailure = error.what();
        }
    }

    if (!requests.empty()) {
        try {
            const TickReport report = parts.page.tickAndPress(requests, parts.layout.deleteControlId,
                                                              parts.layout.messageIdPrefix);
            if (report.states.size() != requests.size())
                throw std::runtime_error("the page did not answer for every box");
            for (std::size_t i = 0; i < requests.size(); ++i) {
                if (report.states[i] == TickState::Ticked)
                    ++outcome.tickedCount;
                else
                    outcome.leftAlone.push_back({requestedPositions[i], report.states[i]});
            }
            outcome.strayTicked = report.strayTicked;
            outcome.straySelections = report.straySelections;
            outcome.unseenParts = report.unseenParts;
            outcome.deletePressed = report.pressed;
        } catch (const std::runtime_error& error) {
            // The page is no longer answering as it did when it was read: whatever it did,
            // nothing is counted as deleted.
            outcome.stoppedBy = error.what();
            outcome.tickedCount = 0;
        }
        std::stable_sort(outcome.leftAlone.begin(), outcome.leftAlone.end(),
                         [](const LeftAloneMessage& a, const LeftAloneMessage& b) { return a.position < b.position; });
    }

    for (std::size_t j = 0; j < unknownSenders.size(); ++j)
        parts.panes.appendRow(unknownSenders[j], unknownTitles[j]);

    // Counted only once deleted: a check cut short never counts spam the page still holds.
    if (outcome.deletePressed) {
        try {
            parts.counters.countDeletedSpam(outcome.tickedCount);
            if (parts.countChanged)
                parts.countChanged();
        } catch (const IoError& error) {
            outcome.countFailure = error.what();
        }
    }
    return outcome;
}

std::string CheckPassOutcome::problemReport(std::string_view logPath) const
{
    std::vector<std::string> lines;
    if (stoppedBy)
        lines.push_back("Ticking the spam failed (" + *stoppedBy + "): nothing was counted as deleted.");
    for (const TickState reason :
         {TickState::Missing, TickState::NotACheckbox, TickState::OtherRow, TickState::NotTicked}) {
        if (auto line = leftAloneLine(leftAlone, reason, *layout))
            lines.push_back(std::move(*line));
    }
    addUnpressedLine(lines, "The page kept boxes ticked that the check did not tick", strayTicked);
    addUnpressedLine(lines, "The page's delete form holds fields that select messages the check did not tick",
                  straySelections);
    addUnpressedLine(lines, "The page's delete form holds frames or controls the check cannot look into", unseenParts);
    if (logFailure)
        lines.push_back("The log file \"" + std::string(logPath) + "\" could not be written (" + *logFailure +
                        "): it holds none of this check's decisions.");
    if (countFailure)
        lines.push_back("Today's count of deleted spam could not be saved (" + *countFailure + ").");
    std::string report;
    for (const std::string& line : lines) {
        if (!report.empty())
            report += '\n';
        report += line;
    }
    return report;
}

} // namespace quellix::checking
