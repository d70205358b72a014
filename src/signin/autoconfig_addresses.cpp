// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/autoconfig_addresses.h"

#include "signin/mail_domain.h"
#include "text/ascii_case.h"
#include "text/percent_encoding.h"

#include <optional>

namespace quellix::signin {

std::vector<std::string> autoconfigAddresses(std::string_view emailAddress)
{
    const std::optional<std::string_view> domain = domainOf(emailAddress);
    if (!domain)
        return {};
    // Host names are the same in any case; the address is sent as the user wrote it.
    const std::string host = text::lowerAscii(*domain);
    return {"https://autoconfig." + host + "/mail/config-v1.1.xml?emailaddress=" + text::percentEncoded(emailAddress),
            "https://" + host + "/.well-known/autoconfig/mail/config-v1.1.xml"};
}

} // namespace quellix::signin
