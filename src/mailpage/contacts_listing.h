// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/rule_entry.h"

#include <string>
#include <string_view>
#include <vector>

namespace quellix::mailpage {

// The contact names of a contacts page that neither sender list knows yet, lower-cased (ASCII
// only), in page order. A name is known when it equals the whole text of an entry of either
// list, ASCII case ignored, whatever the entry's exact-match flag: an entry that is only part
// of the name does not hide it. Names are not checked against each other, so a name the page
// shows twice is listed twice.
std::vector<std::string> unknownContactNames(std::string_view page, const RuleList& friends,
                                             const RuleList& notFriends);

} // namespace quellix::mailpage
