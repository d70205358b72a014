// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/rule_lists.h"

namespace quellix {

// Maps a list's id to its file name and to its member of RuleLists. A new id needs a case in both
// switches.
std::string_view ruleFileName(RuleListId id) noexcept
{
    switch (id) {
    case RuleListId::Spam:
        return "spam_list.dat";
    case RuleListId::NotSpam:
        return "not_spam_list.dat";
    case RuleListId::Friends:
        return "friends.dat";
    case RuleListId::NotFriends:
        return "not_friends.dat";
    }
    return {};
}

RuleList& RuleLists::operator[](RuleListId id) noexcept
{
    switch (id) {
    case RuleListId::Spam:
        return spam;
    case RuleListId::NotSpam:
        return notSpam;
    case RuleListId::Friends:
        return friends;
    case RuleListId::NotFriends:
        break;
    }
    // Serves NotFriends, and gives the function a return after the switch for every value.
    return notFriends;
}

const RuleList& RuleLists::operator[](RuleListId id) const noexcept
{
    // The cast lets both overloads share one switch; nothing is modified through it.
    return const_cast<RuleLists&>(*this)[id];
}

} // namespace quellix
