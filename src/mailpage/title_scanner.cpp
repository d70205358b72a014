// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/marker_search.h"
#include "mailpage/message_anchors.h"
#include "mailpage/page_scanners.h"
#include "mailpage/scan_budget.h"

#include "text/ascii_case.h"

#include <algorithm>

namespace quellix::mailpage {

std::vector<std::string> extractTitles(std::string_view page)
{
    std::vector<std::string> titles;
    detail::ScanBudget budget(page.size());
    detail::TextStartFinder textStarts(page);
    // The id hits gathered so far, in page order: positions where "id" (any case) stands
    // before "folderviewmsg". Only the anchors' own text is searched, each stretch once, so
    // every hit gathered lies before the current anchor's end; the ones at or after its start
    // are ids[first, end of list).
    std::vector<std::size_t> ids;
    detail::TagInterior tags(page);
    std::size_t unsearched = 0; // id values starting before this were looked for already
    std::size_t first = 0;
    detail::forEachAnchor(page, [&](std::size_t start, std::size_t end) {
        detail::collectMessageIds(page, std::max(start + detail::kIdValueOffset, unsearched), end, tags, ids);
        if (end >= detail::kMessageIdValue.size())
            unsearched = std::max(unsearched, end - detail::kMessageIdValue.size() + 1);

        while (first < ids.size() && ids[first] < start)
            ++first;
        if (first == ids.size())
            return true;
        const std::size_t textStart = textStarts.textStart(start, end - 1);
        const std::string_view anchorText = page.substr(textStart, end - textStart);
        const std::string_view shown = textAfterLastTag(anchorText);
        // Each hit names the message once more; the title is the same every time. The scan
        // ends with the copies that still fit its budget.
        const std::size_t hits = ids.size() - first;
        const std::size_t fitting = budget.take(shown.size(), hits);
        if (fitting > 0)
            titles.insert(titles.end(), fitting, text::lowerAscii(shown));
        return fitting == hits;
    });
    return titles;
}

} // namespace quellix::mailpage
