// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace quellix::text {

// `text` without the spaces, tabs and line breaks before and after it, as a value typed into
// a field or written between the tags of a document is meant.
inline std::string_view withoutSurroundingBlanks(std::string_view text) noexcept
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

} // namespace quellix::text
