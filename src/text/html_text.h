// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace quellix::text {

// Text made safe for HTML text and double-quoted attribute values: & < > " escaped.
std::string escapeHtml(std::string_view text);

} // namespace quellix::text
