// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

// The blanks of a page as its markup, its class lists, its style declarations and the layout
// selectors asked of it count them: space, tab, line feed, carriage return and form feed.
namespace quellix::mailpage {

// The blanks as a set, for the searches of std::string_view.
inline constexpr std::string_view kPageBlanks = " \t\n\r\f";

// Tested byte by byte while a page is read, hence spelt out.
constexpr bool isPageBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// `text` without the blanks at its start and its end.
constexpr std::string_view trimPageBlanks(std::string_view text) noexcept
{
    const std::size_t start = text.find_first_not_of(kPageBlanks);
    if (start == std::string_view::npos)
        return {};
    return text.substr(start, text.find_last_not_of(kPageBlanks) - start + 1);
}

} // namespace quellix::mailpage
