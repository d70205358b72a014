// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/sender_address_entries.h"

#include "text/ascii_case.h"

namespace quellix::ui {

std::string senderAddressEntry(std::string_view address)
{
    // Without its '@' the entry would be a rule on the display name instead.
    if (address.find('@') == std::string_view::npos)
        return {};
    return text::lowerAscii(address);
}

std::string senderDomainEntry(std::string_view address)
{
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos || at + 1 == address.size())
        return {};
    return text::lowerAscii(address.substr(at));
}

} // namespace quellix::ui
