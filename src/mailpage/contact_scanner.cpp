// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/marker_search.h"
#include "mailpage/page_scanners.h"
#include "mailpage/scan_budget.h"

namespace quellix::mailpage {

namespace {

constexpr std::string_view spanStart = "<span";
constexpr std::string_view spanEnd = "</span>";
constexpr std::string_view contactClass = "contactname";
// A contact span ends its name with a line break ("<BR>"), which is cut off unread.
constexpr std::size_t droppedTail = 4;

} // namespace

std::vector<std::string> extractContactNames(std::string_view page)
{
    std::vector<std::string> names;
    detail::ScanBudget budget(page.size());
    detail::MarkerCursor ends(page, spanEnd, true);
    detail::MarkerCursor contacts(page, contactClass, true);
    detail::TextStartFinder textStarts(page);
    for (std::size_t start = detail::findMarker(page, 0, spanStart, true); start != std::string_view::npos;
         start = detail::findMarker(page, start + 1, spanStart, true)) {
        const std::size_t end = ends.nextFrom(start + 1);
        if (contacts.firstWithin(start, end) == std::string_view::npos)
            continue;
        // The span holds "<span" and "contactname" apart from each other, so it is longer
        // than the dropped tail and the name keeps at least one character.
        const std::size_t nameEnd = end - droppedTail;
        const std::size_t nameStart = textStarts.textStart(start, nameEnd - 1);
        if (budget.take(nameEnd - nameStart) == 0)
            break;
        names.emplace_back(page.substr(nameStart, nameEnd - nameStart));
    }
    return names;
}

} // namespace quellix::mailpage
