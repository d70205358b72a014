// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace quellix::text {

// Where the byte `c` first stands in `text` at or after `from`, or the text's size when it does
// not; memchr does the looking, so long pages and logs are searched at memory speed.
inline std::size_t nextByte(std::string_view text, std::size_t from, char c) noexcept
{
    if (from >= text.size())
        return text.size();
    const void* hit = std::memchr(text.data() + from, c, text.size() - from);
    return hit == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

} // namespace quellix::text
