// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/mail_domain.h"

#include "imap/account_address.h"

namespace quellix::signin {

// Takes what follows an address's last '@' and gives it back only when it passes the domain test,
// which adds to imap::isHostName the rule that no label is empty.
bool isDomainName(std::string_view domain) noexcept
{
    return !domain.empty() && imap::isHostName(domain) && !domain.starts_with('.') && !domain.ends_with('.') &&
           domain.find("..") == std::string_view::npos;
}

std::optional<std::string_view> domainOf(std::string_view emailAddress) noexcept
{
    const std::size_t at = emailAddress.rfind('@');
    if (at == std::string_view::npos || at == 0)
        return std::nullopt;
    const std::string_view domain = emailAddress.substr(at + 1);
    if (!isDomainName(domain))
        return std::nullopt;
    return domain;
}

} // namespace quellix::signin
