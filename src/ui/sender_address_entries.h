// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace quellix::ui {

// The entries of the sender lists that the panes' "Add the sender's address" and "Add the
// sender's domain" make from a sender's mail address, lower-cased as typed entries are: the
// address itself, and "@" with the part after its last '@' (a quoted local part may hold
// '@'). Empty where the address holds no '@' (or, for the domain, nothing after it).
std::string senderAddressEntry(std::string_view address);
std::string senderDomainEntry(std::string_view address);

} // namespace quellix::ui
