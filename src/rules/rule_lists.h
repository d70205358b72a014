// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/rule_entry.h"

#include <array>
#include <string_view>

namespace quellix {

enum class RuleListId { Spam, NotSpam, Friends, NotFriends };

// The four lists in the order they are loaded at start and judged in.
inline constexpr std::array<RuleListId, 4> kAllRuleLists{RuleListId::Spam, RuleListId::NotSpam, RuleListId::Friends,
                                                         RuleListId::NotFriends};

// The file of each list in the program folder: "spam_list.dat", "not_spam_list.dat",
// "friends.dat", "not_friends.dat".
std::string_view ruleFileName(RuleListId id) noexcept;

struct RuleLists {
    RuleList spam{};       // titles that mark spam
    RuleList notSpam{};    // titles that mark wanted mail
    RuleList friends{};    // senders who are friends
    RuleList notFriends{}; // senders that mark spam

    RuleList& operator[](RuleListId id) noexcept;
    const RuleList& operator[](RuleListId id) const noexcept;
};

} // namespace quellix
