// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

namespace quellix::text {

// The longest prefix of `text` of at most `maxBytes` bytes that does not end inside a
// UTF-8 character. Bytes that do not form a well-made UTF-8 sequence at the cut (texts
// written by older Windows copies in Windows-1252) are cut at `maxBytes` exactly.
std::string_view cutWithoutSplittingUtf8(std::string_view text, std::size_t maxBytes) noexcept;

} // namespace quellix::text
