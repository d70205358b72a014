// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/page_address.h"

#include "mailpage/inbox_layout.h"
#include "text/ascii_case.h"

namespace quellix::mailpage {

bool isInboxAddress(std::string_view address) noexcept
{
    return text::containsFoldedWord(address, classicLayout().inboxAddressWord);
}

bool isContactsAddress(std::string_view address) noexcept
{
    return text::containsFoldedWord(address, classicLayout().contactsAddressWord);
}

} // namespace quellix::mailpage
