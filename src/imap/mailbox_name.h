// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quellix::imap {

// Mailbox names as the user reads them (UTF-8) and as IMAP carries them (modified UTF-7:
// "Entwürfe" is "Entw&APw-rfe", "&" is "&-"). A name of printable ASCII without "&" is the
// same in both.

// The name to send for `name`; nothing when it is not valid UTF-8.
std::optional<std::string> mailboxNameToImap(std::string_view name);

// The name to show for one the server sent; a name that is not valid modified UTF-7 keeps
// the bytes it could not read.
std::string mailboxNameFromImap(std::string_view name);

} // namespace quellix::imap
