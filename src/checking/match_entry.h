// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/rule_entry.h"

#include <string_view>

namespace quellix::checking {

enum class MatchKind { None, Perfect, Partial };

// One rule against one text, ASCII letters folded. Perfect: the flag is set and the whole
// text equals the entry. Partial: the flag is clear and the entry occurs in a non-empty
// text (an entry equal to the text included; an empty entry matches any non-empty text).
MatchKind matchEntry(std::string_view text, const RuleEntry& entry) noexcept;

} // namespace quellix::checking
