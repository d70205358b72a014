// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/shown_titles.h"

#include "mailpage/marker_search.h"
#include "mailpage/message_anchors.h"
#include "mailpage/page_scanners.h"
#include "mailpage/scan_budget.h"

namespace quellix::mailpage {

std::vector<std::string> extractShownTitles(std::string_view page)
{
    std::vector<std::string> titles;
    detail::ScanBudget budget(page.size());
    // Where "id" stands before a message id value, in page order.
    std::vector<std::size_t> ids;
    detail::TagInterior tags(page);
    detail::collectMessageIds(page, detail::kIdValueOffset, page.size(), tags, ids);
    detail::TextStartFinder textStarts(page);
    std::size_t first = 0; // the first id at or after the current anchor's start
    detail::forEachAnchor(page, [&](std::size_t start, std::size_t end) {
        if (first == ids.size())
            return false;
        while (first < ids.size() && ids[first] < start)
            ++first;
        // Only the anchor's first id counts, and it must lie wholly inside the anchor.
        if (first == ids.size() || ids[first] + detail::kMessageIdLength > end)
            return true;
        const std::size_t textStart = textStarts.textStart(start, end - 1);
        const std::string_view shown = textAfterLastTag(page.substr(textStart, end - textStart));
        if (budget.take(shown.size()) == 0)
            return false;
        titles.emplace_back(shown);
        return true;
    });
    return titles;
}

} // namespace quellix::mailpage
