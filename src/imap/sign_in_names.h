// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/account_address.h"
#include "imap/imap_session.h"

#include <optional>
#include <string_view>

namespace quellix::imap {

// The names a connection's security and an OAuth 2.0 sign-in's SASL mechanism are written
// under, in the settings and in provider files alike: "tls", "starttls", "plain";
// "xoauth2", "oauthbearer".
std::string_view securityName(Security security) noexcept;
std::optional<Security> securityNamed(std::string_view name) noexcept;
// Authentication::Password has no name: it is no SASL mechanism.
std::string_view saslName(Authentication sasl) noexcept;
std::optional<Authentication> saslNamed(std::string_view name) noexcept;

} // namespace quellix::imap
