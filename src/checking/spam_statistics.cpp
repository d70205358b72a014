// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/spam_statistics.h"

#include <algorithm>
#include <map>

namespace quellix::checking {

// Turns the log's text back into counts of decisions per rule and sets them beside the day
// history. topRules splits the text into lines, takes the rule of each from decidingRule and skips
// lines that yield none. The mark searched for spans the " |||" that formatLogLine writes and the
// start of the entry's rule text, so a change to either drops lines from the counts.
std::optional<std::string_view> decidingRule(std::string_view line)
{
    constexpr std::string_view kRuleMark = " ||| Rule: ";
    if (!line.starts_with("Spam[") && !line.starts_with("NoSp["))
        return std::nullopt;
    const std::size_t stampEnd = line.find("]: ");
    if (stampEnd == std::string_view::npos)
        return std::nullopt;
    const std::size_t mark = line.rfind(kRuleMark);
    // The mark must lie past the three characters of "]: ". In "Spam[x]: a->b ||| Rule: r" the
    // stamp ends at 6, so 9 is the least allowed and the mark at 13 passes.
    if (mark == std::string_view::npos || mark < stampEnd + 3)
        return std::nullopt;
    const std::string_view rule = line.substr(mark + kRuleMark.size());
    if (rule.empty())
        return std::nullopt;
    return rule;
}

std::vector<RuleTally> topRules(std::string_view logText, std::size_t limit)
{
    // The keys are views into logText; the rules are copied into strings only for the tallies,
    // which may outlive it.
    std::map<std::string_view, std::size_t> counts;
    for (const std::string_view line : splitLogLines(logText)) {
        if (const auto rule = decidingRule(line))
            ++counts[*rule];
    }
    std::vector<RuleTally> tallies;
    tallies.reserve(counts.size());
    for (const auto& [rule, decisions] : counts)
        tallies.push_back(RuleTally{std::string(rule), decisions});
    // The map gave the rules in the order of their text; a stable sort keeps it among equals.
    std::stable_sort(tallies.begin(), tallies.end(),
                     [](const RuleTally& a, const RuleTally& b) { return a.decisions > b.decisions; });
    if (tallies.size() > limit)
        tallies.resize(limit);
    return tallies;
}

SpamStatistics gatherSpamStatistics(const SettingsStore& store, const SpamLog& log, std::chrono::year_month_day today)
{
    return SpamStatistics{today, DayHistory(store).lastDays(today), topRules(log.read())};
}

} // namespace quellix::checking
