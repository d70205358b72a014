// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/inbox_layout.h"
#include "mailpage/marker_search.h"
#include "mailpage/page_scanners.h"
#include "mailpage/scan_budget.h"

#include "text/ascii_case.h"

#include <algorithm>

namespace quellix::mailpage {

namespace {

constexpr std::string_view rowStart = classicLayout().messageRowStart;
constexpr std::string_view rowEnd = classicLayout().messageRowEnd;
constexpr std::string_view cellStart = classicLayout().senderCellStart;
constexpr std::string_view cellEnd = classicLayout().senderCellEnd;
// The class attribute of a message row stands first and unquoted, after the row's start
// marker and one more character.
constexpr std::size_t rowClassOffset = rowStart.size() + 1;
constexpr std::string_view newMessageClass = classicLayout().newMessageRowClass;
constexpr std::string_view readMessageClass = classicLayout().readMessageRowClass;
// Both classes are compared over the same length.
static_assert(newMessageClass.size() == readMessageClass.size());

bool isMessageRow(std::string_view page, std::size_t start) noexcept
{
    if (page.size() - start < rowClassOffset + newMessageClass.size())
        return false;
    const std::string_view rowClass = page.substr(start + rowClassOffset, newMessageClass.size());
    return rowClass == newMessageClass || rowClass == readMessageClass;
}

// A plain cell: "<td>", then text without markup, then "</td>". The sender is the text.
struct SenderCell {
    std::size_t open;  // where "<td>" stands
    std::size_t close; // where "</td>" stands
};

// Every plain non-empty cell from `from` on, in page order. A cell holds exactly its own two
// tags, so it ends at the first "<" after its opening tag, and no two cells overlap; which
// row a cell lies in is left to the caller.
std::vector<SenderCell> senderCells(std::string_view page, std::size_t from)
{
    std::vector<SenderCell> cells;
    std::size_t open = detail::findMarker(page, from, cellStart, true);
    while (open != std::string_view::npos) {
        const std::size_t close = detail::findMarker(page, open + cellStart.size(), "<", false);
        if (close == std::string_view::npos)
            break;
        if (close > open + cellStart.size() && text::hasFoldedWordAt(page, close, cellEnd))
            cells.push_back({open, close});
        open = detail::findMarker(page, close, cellStart, true);
    }
    return cells;
}

// Calls `visit(rowStart, rowEnd, textStart, length)` for every sender in page order: the
// row it stands in runs from `rowStart` to its end marker at `rowEnd` (the page's size when
// none follows), the sender is page[textStart, textStart + length). Stops when `visit` returns
// false.
template <typename Visit>
void forEachSender(std::string_view page, Visit visit)
{
    std::vector<SenderCell> cells;
    bool cellsFound = false;
    detail::MarkerCursor ends(page, rowEnd, true);
    // cells[first, past) lie in the row at hand: opened at or after its start and closed
    // before its end. Both bounds only move forward, since starts rise and ends never fall;
    // rows nested in one another share their end and so give the same cells from their start.
    std::size_t first = 0;
    std::size_t past = 0;
    for (std::size_t start = detail::findMarker(page, 0, rowStart, true); start != std::string_view::npos;
         start = detail::findMarker(page, start + 1, rowStart, true)) {
        if (!isMessageRow(page, start))
            continue;
        if (!cellsFound) {
            cells = senderCells(page, start);
            cellsFound = true;
        }
        const std::size_t end = ends.nextFrom(start + 1);
        while (first < cells.size() && cells[first].open < start)
            ++first;
        if (past < first)
            past = first;
        while (past < cells.size() && cells[past].close + cellEnd.size() <= end)
            ++past;
        for (std::size_t cell = first; cell < past; ++cell) {
            const std::size_t textStart = cells[cell].open + cellStart.size();
            if (!visit(start, end, textStart, cells[cell].close - textStart))
                return;
        }
    }
}

} // namespace

std::vector<std::string> extractSenders(std::string_view page)
{
    std::vector<std::string> senders;
    detail::ScanBudget budget(page.size());
    forEachSender(page, [&](std::size_t, std::size_t, std::size_t textStart, std::size_t length) {
        if (budget.take(length) == 0)
            return false;
        senders.emplace_back(page.substr(textStart, length));
        return true;
    });
    return senders;
}

std::vector<SenderInRow> extractSendersInRows(std::string_view page)
{
    std::vector<SenderInRow> senders;
    detail::ScanBudget budget(page.size());
    forEachSender(page, [&](std::size_t rowAt, std::size_t rowEndAt, std::size_t textStart, std::size_t length) {
        if (budget.take(length) == 0)
            return false;
        const std::size_t through = std::min(page.size(), rowEndAt + rowEnd.size());
        senders.push_back({page.substr(textStart, length), page.substr(rowAt, through - rowAt)});
        return true;
    });
    return senders;
}

} // namespace quellix::mailpage
