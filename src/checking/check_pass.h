#pragma once

#include "browser/browser_host.h"
#include "checking/day_counters.h"
#include "checking/spam_log.h"
#include "rules/rule_lists.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::checking {

// The two panes across the top of the main window: unknown senders (`sender_lv`) and unknown
// titles (`lv`), row j of one belonging with row j of the other.
class HarvestPanes {
public:
    virtual ~HarvestPanes() = default;
    // Empties the senders pane, then the titles pane.
    virtual void clear() = 0;
    // Adds a row to the senders pane, then one to the titles pane.
    virtual void appendRow(const std::string& sender, const std::string& title) = 0;
};

// What a check works on besides the page text and the lists.
struct CheckPassParts {
    browser::BrowserHost& browser; // ticks the spam and presses the page's delete button
    HarvestPanes& panes;
    const SpamLog& log;
    DayCounters& counters;
    // Called after every count of deleted spam, so the status bar follows.
    std::function<void()> countChanged;
};

struct CheckPassOutcome {
    std::size_t tickedCount = 0;
    // The page's delete button was found and pressed: a page load may follow.
    bool deletePressed = false;
    // Checkbox ids of spam messages that the page does not have: logged as spam, neither
    // ticked nor counted.
    std::vector<std::string> missingCheckboxes;
    // Set when a checkbox click failed outright: the check stopped at that message and
    // pressed nothing more. What it had decided up to there is logged and shown all the same.
    std::optional<std::string> stoppedBy;
    std::size_t stoppedAt = 0;
    // Why the log could not be written; the log file then holds what it held before.
    std::optional<std::string> logFailure;
    // Why the first count that failed could not be saved.
    std::optional<std::string> countFailure;

    // The text for the user naming every problem of the check, one per line; empty when there
    // was none. `logPath` names the log file.
    std::string problemReport(std::string_view logPath) const;
};

// One check of the inbox page: every message (the titles in page order, each with the sender
// at the same position, an empty sender when the page has fewer senders than titles) is judged
// against `lists`; a spam message is logged, its checkbox clicked and, once ticked, counted as
// deleted; a message known not to be spam is logged; the unknown messages go into the panes,
// which hold nothing else afterwards. When anything was ticked the page's delete button is
// pressed once, and a failure of that press is ignored. The log is written once, with the
// lines of every message judged, also when the check stops early. Problems are reported in
// the outcome: failures of the browser, the log and the counters are never thrown.
CheckPassOutcome runCheckPass(std::string_view pageText, const RuleLists& lists, bool partialEndsStage,
                              CheckPassParts& parts);

// The id of the checkbox of the message at `position`: "folderviewmsg" + N + "checkbox".
std::string checkboxId(std::size_t position);

} // namespace quellix::checking
