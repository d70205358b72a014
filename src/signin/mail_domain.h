// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

namespace quellix::signin {

// True for a domain as mail addresses and DNS name it: ASCII letters, digits, '-' and '_' in
// labels that are not empty, separated by single dots ("example.com"; "localhost" too).
bool isDomainName(std::string_view domain) noexcept;

// The domain of an e-mail address: what follows its last '@', when something comes before
// that '@' and the domain is a domain name. None for anything else ("ann", "ann@", "@x.org",
// "ann@exa mple.org").
std::optional<std::string_view> domainOf(std::string_view emailAddress) noexcept;

} // namespace quellix::signin
