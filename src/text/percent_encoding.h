// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace quellix::text {

// `text` as an address or a form value may hold it: every byte but the unreserved ones (ASCII
// letters, digits, "-", ".", "_", "~") written %XX. `keep` is one more character kept, such
// as the '/' between a mailbox and the one it stands in; '\0' keeps none.
std::string percentEncoded(std::string_view text, char keep = '\0');

} // namespace quellix::text
