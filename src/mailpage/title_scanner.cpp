#include "mailpage/marker_search.h"
#include "mailpage/message_anchors.h"
#include "mailpage/page_scanners.h"

#include "text/ascii_case.h"

#include <algorithm>

namespace quellix::mailpage {

std::vector<std::string> extractTitles(std::string_view page)
{
    std::vector<std::string> titles;
    detail::TextStartFinder textStarts(page);
    // The id hits gathered so far, in page order: positions where "id" (any case) stands
    // before "folderviewmsg". Only the anchors' own text is searched, each stretch once, so
    // every hit gathered lies before the current anchor's end; the ones at or after its start
    // are ids[first, end of list).
    std::vector<std::size_t> ids;
    std::size_t unsearched = 0; // id values starting before this were looked for already
    std::size_t first = 0;
    detail::forEachAnchor(page, [&](std::size_t start, std::size_t end) {
        detail::collectMessageIds(page, std::max(start + detail::kIdValueOffset, unsearched), end, ids);
        if (end >= detail::kMessageIdValue.size())
            unsearched = std::max(unsearched, end - detail::kMessageIdValue.size() + 1);

        while (first < ids.size() && ids[first] < start)
            ++first;
        if (first == ids.size())
            return true;
        const std::size_t textStart = textStarts.textStart(start, end - 1);
        const std::string_view anchorText = page.substr(textStart, end - textStart);
        std::string title = text::lowerAscii(textAfterLastTag(anchorText));
        // Each hit names the message once more; the title is the same every time.
        for (std::size_t hit = first; hit + 1 < ids.size(); ++hit)
            titles.push_back(title);
        titles.push_back(std::move(title));
        return true;
    });
    return titles;
}

} // namespace quellix::mailpage
