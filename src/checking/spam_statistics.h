// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/day_history.h"
#include "checking/spam_log.h"
#include "platform/settings_store.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::checking {

// How many of the most deciding rules the statistics name.
inline constexpr std::size_t kTopRuleCount = 20;

struct RuleTally {
    std::string rule;          // as the log names it, such as "spam_list=cheap partial match"
    std::size_t decisions = 0; // log lines it decided

    friend bool operator==(const RuleTally&, const RuleTally&) = default;
};

// The rule that decided one log line, without the leading " Rule: ": the text after the last
// " ||| Rule: " of a line that begins "Spam[" or "NoSp[" and holds "]: " (the sender and title
// come from the mail, so a " ||| Rule: " in them is passed over). Nullopt for any other line.
std::optional<std::string_view> decidingRule(std::string_view line);

// The rules that decided the most lines of `logText`, most first, at most `limit` of them;
// rules with as many decisions are in the order of their text.
std::vector<RuleTally> topRules(std::string_view logText, std::size_t limit = kTopRuleCount);

struct SpamStatistics {
    std::chrono::year_month_day lastDay; // the last day of `dailySpam`: today
    DayHistoryCounts dailySpam{};        // spam deleted per day, the oldest first
    std::vector<RuleTally> topRules;
};

// The numbers of the statistics window, read afresh from the day history and the log. Throws
// IoError when the log cannot be read.
SpamStatistics gatherSpamStatistics(const SettingsStore& store, const SpamLog& log, std::chrono::year_month_day today);

} // namespace quellix::checking
