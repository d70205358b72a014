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

// What a sender-list entry is to a sender whose address is known. An entry holding '@' is an
// address rule: one that starts with '@' and holds no other names a domain, and matches every
// address of that domain or of its subdomains ("@example.org" takes x@mail.example.org, never
// x@badexample.org), perfectly or partly as its flag says; any other matches the address as
// matchEntry does. Entries without '@' are name rules.
enum class SenderRuleKind { Name, Address, Domain };
SenderRuleKind senderRuleKindOf(std::string_view entryText) noexcept;

// One sender-list entry against a sender. With no address known (the classic page shows
// none) every entry matches the sender's text as matchEntry does, so nothing changes there;
// with one, name rules read the display name and address rules the address.
MatchKind matchSenderEntry(std::string_view name, std::string_view address, const RuleEntry& entry) noexcept;

// The domain of an address, after its last '@'; empty when it has none.
std::string_view domainOfAddress(std::string_view address) noexcept;

} // namespace quellix::checking
