// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/check_pass.h"

#include "checking/problem_report.h"
#include "mailpage/page_scanners.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace quellix::checking {
namespace {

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

// The boxes to tick for the spam judged: only those whose rows name the message. Titles and
// senders are paired by their place in the page; a title that names a second message, or a
// sender cell the scan could not read, shifts that pairing, and then the box at that place
// belongs to another message: such spam is left alone (OtherRow).
struct SpamBoxes {
    std::vector<TickRequest> requests;
    std::vector<std::size_t> positions; // of the requested messages, in page order
};

SpamBoxes spamBoxes(std::string_view pageText, const std::vector<std::string>& titles,
                    const std::vector<mailpage::SenderInRow>& senders, const std::vector<std::size_t>& spam,
                    const mailpage::InboxLayout& layout, std::vector<LeftAloneMessage>& leftAlone)
{
    SpamBoxes boxes;
    // Where the last row looked at ends. Message rows stand one after another; a row that
    // begins inside the one before is nested in it or the same row again, never a message row
    // of its own, and skipping it keeps the work within one reading of the page.
    std::size_t rowsLookedAtTo = 0;
    for (const std::size_t n : spam) {
        const std::string sender(n < senders.size() ? senders[n].sender : std::string_view());
        const std::string_view row = n < senders.size() ? senders[n].row : std::string_view();
        const std::size_t rowStart = row.empty() ? pageText.size()
                                                 : static_cast<std::size_t>(row.data() - pageText.data());
        const bool rowOfItsOwn = !row.empty() && rowStart >= rowsLookedAtTo;
        if (rowOfItsOwn)
            rowsLookedAtTo = rowStart + row.size();
        if (!rowOfItsOwn || !rowNamesMessage(row, titles[n], sender)) {
            leftAlone.push_back({n, TickState::OtherRow});
            continue;
        }
        boxes.requests.push_back({layout.checkboxId(n), std::string(row)});
        boxes.positions.push_back(n);
    }
    return boxes;
}

// Ticks the boxes in one call into the page, which presses delete only when that takes
// exactly them, and notes in `outcome` what became of each.
PageAction tickSpam(const SpamBoxes& boxes, CheckPassParts& parts, CheckPassOutcome& outcome)
{
    if (boxes.requests.empty())
        return {};
    try {
        const TickReport report = parts.page.tickAndPress(boxes.requests, parts.layout.deleteControlId,
                                                          parts.layout.messageIdPrefix);
        if (report.states.size() != boxes.requests.size())
            throw std::runtime_error("the page did not answer for every box");
        for (std::size_t i = 0; i < boxes.requests.size(); ++i) {
            if (report.states[i] == TickState::Ticked)
                ++outcome.tickedCount;
            else
                outcome.leftAlone.push_back({boxes.positions[i], report.states[i]});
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
    return {outcome.deletePressed, outcome.tickedCount};
}

} // namespace

CheckPassOutcome runCheckPass(std::string_view pageText, const RuleLists& lists, PartialMatch partialMatch,
                              CheckPassParts& parts)
{
    const std::vector<std::string> titles = mailpage::extractTitles(pageText);
    const std::vector<mailpage::SenderInRow> senders = mailpage::extractSendersInRows(pageText);
    // A title without a sender cell is still judged (a title rule knows it) and shown.
    std::vector<MessageToJudge> messages;
    messages.reserve(titles.size());
    for (std::size_t n = 0; n < titles.size(); ++n)
        messages.push_back({titles[n], n < senders.size() ? senders[n].sender : std::string_view()});
    const MessageJudgement judgement = judgeMessages(messages, lists, partialMatch);

    CheckPassOutcome outcome;
    outcome.layout = &parts.layout;
    outcome.readCount = titles.size();
    outcome.unknownCount = judgement.unknown.size();
    const SpamBoxes boxes = spamBoxes(pageText, titles, senders, judgement.spam, parts.layout, outcome.leftAlone);
    AppliedJudgement applied = applyJudgement(judgement, parts, [&] { return tickSpam(boxes, parts, outcome); });
    outcome.logFailure = std::move(applied.logFailure);
    outcome.countFailure = std::move(applied.countFailure);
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
    addRecordLines(lines, logPath, logFailure, countFailure);
    return joinedLines(lines);
}

} // namespace quellix::checking
