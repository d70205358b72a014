#include "mailpage/marker_search.h"
#include "mailpage/page_scanners.h"

#include "text/ascii_case.h"

#include <algorithm>

namespace quellix::mailpage {

namespace {

constexpr std::string_view anchorStart = "<A";
constexpr std::string_view anchorEnd = "</A>";
constexpr std::string_view messageIdValue = "folderviewmsg";
// "id", the one character not examined (the equals sign of an unquoted id), the value.
constexpr std::size_t idValueOffset = 3;

} // namespace

std::vector<std::string> extractTitles(std::string_view page)
{
    std::vector<std::string> titles;
    detail::MarkerCursor ends(page, anchorEnd, false);
    detail::TextStartFinder textStarts(page);
    // The id hits gathered so far, in page order: positions where "id" (any case) stands
    // before "folderviewmsg". Only the anchors' own text is searched, each stretch once, so
    // every hit gathered lies before the current anchor's end; the ones at or after its start
    // are ids[first, end of list).
    std::vector<std::size_t> ids;
    std::size_t unsearched = 0; // id values starting before this were looked for already
    std::size_t first = 0;
    for (std::size_t start = detail::findMarker(page, 0, anchorStart, false);
         start != std::string_view::npos;
         start = detail::findMarker(page, start + 1, anchorStart, false)) {
        const std::size_t end = ends.nextFrom(start + 1);
        const std::string_view upToEnd = page.substr(0, end);
        const std::size_t searchFrom = std::max(start + idValueOffset, unsearched);
        for (std::size_t value = detail::findMarker(upToEnd, searchFrom, messageIdValue, false);
             value != std::string_view::npos;
             value = detail::findMarker(upToEnd, value + 1, messageIdValue, false)) {
            if (text::hasFoldedWordAt(page, value - idValueOffset, "id"))
                ids.push_back(value - idValueOffset);
        }
        if (end >= messageIdValue.size())
            unsearched = std::max(unsearched, end - messageIdValue.size() + 1);

        while (first < ids.size() && ids[first] < start)
            ++first;
        if (first == ids.size())
            continue;
        const std::size_t textStart = textStarts.textStart(start, end - 1);
        const std::string_view anchorText = page.substr(textStart, end - textStart);
        std::string title = text::lowerAscii(textAfterLastTag(anchorText));
        // Each hit names the message once more; the title is the same every time.
        for (std::size_t hit = first; hit + 1 < ids.size(); ++hit)
            titles.push_back(title);
        titles.push_back(std::move(title));
    }
    return titles;
}

} // namespace quellix::mailpage
