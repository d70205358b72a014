// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/sign_in_names.h"

#include <array>
#include <utility>

namespace quellix::imap {

namespace {

// Translates connection security and SASL mechanisms to their written names and back. Both
// directions search the same table, so a name written from a listed value reads back as that
// value.
constexpr std::array<std::pair<Security, std::string_view>, 3> kSecurityNames = {{
    {Security::Tls, "tls"},
    {Security::StartTls, "starttls"},
    {Security::Plain, "plain"},
}};

// Authentication::Password has no row, so saslName() gives an empty view for it and saslNamed()
// never returns it.
constexpr std::array<std::pair<Authentication, std::string_view>, 2> kSaslNames = {{
    {Authentication::XOAuth2, "xoauth2"},
    {Authentication::OAuthBearer, "oauthbearer"},
}};

// The view points at a string literal from the table, so it stays valid after the call.
template <typename Value, std::size_t count>
std::string_view nameOf(const std::array<std::pair<Value, std::string_view>, count>& names, Value value) noexcept
{
    for (const auto& [known, name] : names) {
        if (known == value)
            return name;
    }
    return {};
}

// Names must match exactly, case included: "tls" gives Security::Tls, "TLS" gives nothing.
template <typename Value, std::size_t count>
std::optional<Value> valueNamed(const std::array<std::pair<Value, std::string_view>, count>& names,
                                std::string_view name) noexcept
{
    for (const auto& [value, known] : names) {
        if (known == name)
            return value;
    }
    return std::nullopt;
}

} // namespace

std::string_view securityName(Security security) noexcept
{
    return nameOf(kSecurityNames, security);
}
std::optional<Security> securityNamed(std::string_view name) noexcept
{
    return valueNamed(kSecurityNames, name);
}
std::string_view saslName(Authentication sasl) noexcept
{
    return nameOf(kSaslNames, sasl);
}
std::optional<Authentication> saslNamed(std::string_view name) noexcept
{
    return valueNamed(kSaslNames, name);
}

} // namespace quellix::imap
