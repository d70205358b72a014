#include "checking/check_pass.h"

#include "checking/classification.h"
#include "mailpage/page_scanners.h"
#include "platform/io_error.h"

#include <exception>

namespace quellix::checking {
namespace {

std::string quotedList(const std::vector<std::string>& texts)
{
    std::string list;
    for (const std::string& text : texts) {
        if (!list.empty())
            list += ", ";
        list += "\"" + text + "\"";
    }
    return list;
}

} // namespace

std::string checkboxId(std::size_t position)
{
    return "folderviewmsg" + std::to_string(position) + "checkbox";
}

CheckPassOutcome runCheckPass(std::string_view pageText, const RuleLists& lists, bool partialEndsStage,
                              CheckPassParts& parts)
{
    const std::vector<std::string> titles = mailpage::extractTitles(pageText);
    const std::vector<std::string> senders = mailpage::extractSenders(pageText);
    const RuleMatcher matcher(lists);
    CheckPassOutcome outcome;
    std::vector<LogEntry> decisions;
    std::vector<std::string> unknownSenders;
    std::vector<std::string> unknownTitles;
    parts.panes.clear();

    for (std::size_t n = 0; n < titles.size(); ++n) {
        const std::string& title = titles[n];
        // A title without a sender cell is still judged (a title rule knows it) and shown.
        const std::string sender = n < senders.size() ? senders[n] : std::string();
        Classification decision = matcher.classify(title, sender, partialEndsStage);
        if (decision.isUnknown()) {
            unknownSenders.push_back(sender);
            unknownTitles.push_back(title);
            continue;
        }
        decisions.push_back({sender, title, std::move(decision.ruleText), decision.isSpam});
        if (!decision.isSpam)
            continue;
        const std::string id = checkboxId(n);
        bool ticked = false;
        try {
            ticked = parts.browser.clickElementById(id);
        } catch (const std::exception& error) {
            // The page is no longer answering as it did when it was read: ticking more, or
            // pressing delete, could act on a page the decisions were not made for.
            outcome.stoppedBy = error.what();
            outcome.stoppedAt = n;
            break;
        }
        if (!ticked) {
            outcome.missingCheckboxes.push_back(id);
            continue;
        }
        ++outcome.tickedCount;
        // Counted once ticked, so the day's count never holds spam the page could not take.
        try {
            parts.counters.countDeletedSpam();
            if (parts.countChanged)
                parts.countChanged();
        } catch (const IoError& error) {
            if (!outcome.countFailure)
                outcome.countFailure = error.what();
        }
    }

    // One rewrite of the log for the whole check, made before the delete press and whether
    // or not the check went through.
    if (!decisions.empty()) {
        try {
            parts.log.writeAll(decisions);
        } catch (const IoError& error) {
            outcome.logFailure = error.what();
        }
    }
    for (std::size_t j = 0; j < unknownSenders.size(); ++j)
        parts.panes.appendRow(unknownSenders[j], unknownTitles[j]);

    if (outcome.tickedCount > 0 && !outcome.stoppedBy) {
        try {
            outcome.deletePressed = parts.browser.clickElementById("deletetop");
        } catch (const browser::BrowserError&) {
            // A page without a delete button, or one that fails to press, is left as it is.
        }
    }
    return outcome;
}

std::string CheckPassOutcome::problemReport(std::string_view logPath) const
{
    std::vector<std::string> lines;
    if (stoppedBy)
        lines.push_back("Ticking \"" + checkboxId(stoppedAt) + "\" failed (" + *stoppedBy +
                        "): the check stopped there and deleted nothing.");
    if (missingCheckboxes.size() == 1)
        lines.push_back("The page has no element " + quotedList(missingCheckboxes) +
                        ": that spam message was logged but not ticked, counted or deleted.");
    else if (missingCheckboxes.size() > 1)
        lines.push_back("The page has no elements " + quotedList(missingCheckboxes) +
                        ": those spam messages were logged but not ticked, counted or deleted.");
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
