// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/page_scanners.h"

namespace quellix::mailpage {

std::string_view textAfterLastTag(std::string_view fragment) noexcept
{
    if (fragment.empty())
        return fragment;
    // The final character belongs to the text even when it is a ">" itself: an anchor whose
    // text ends in markup keeps that markup's last tag.
    const std::size_t last = fragment.size() - 1;
    const std::size_t tagEnd = last == 0 ? std::string_view::npos : fragment.rfind('>', last - 1);
    std::string_view text = fragment.substr(tagEnd == std::string_view::npos ? 0 : tagEnd + 1);
    if (text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace quellix::mailpage
