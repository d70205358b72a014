// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quellix::signin {

// Where a mail domain publishes how its accounts are set up, in the order they are asked:
//   https://autoconfig.<domain>/mail/config-v1.1.xml?emailaddress=<the address, percent-encoded>
//   https://<domain>/.well-known/autoconfig/mail/config-v1.1.xml
// Over HTTPS only, since the answer says where the password or sign-in goes. None for an
// address that has no domain (see domainOf).
std::vector<std::string> autoconfigAddresses(std::string_view emailAddress);

} // namespace quellix::signin
