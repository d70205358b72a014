// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace quellix::text {

// True when `bytes` is well-formed UTF-8.
bool isUtf8(std::string_view bytes) noexcept;

// The text to show for an entry's bytes, as UTF-8: the bytes themselves when they are UTF-8,
// otherwise read as Windows-1252 (the code page of rule files written by older copies).
std::string displayUtf8(std::string_view bytes);

} // namespace quellix::text
