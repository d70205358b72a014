// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

// Which webmail page the browser shows, told by the document's address alone.
namespace quellix::mailpage {

// The inbox: the address contains "inbox", ASCII letters compared without regard to case.
bool isInboxAddress(std::string_view address) noexcept;

// The contacts page: the address contains "address", ASCII letters compared without regard
// to case.
bool isContactsAddress(std::string_view address) noexcept;

} // namespace quellix::mailpage
