// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mailpage/inbox_layout.h"
#include "mailpage/marker_search.h"
#include "text/ascii_case.h"
#include "text/byte_search.h"

#include <cstddef>
#include <string_view>
#include <vector>

// The anchors that name messages, as extractTitles and extractShownTitles both find them: an
// anchor runs from "<A" (upper-case A only) to "</A>", and "id" (any case), one further
// character and the layout's message id prefix, "folderviewmsg" (exact), inside one of its
// tags name a message.
namespace quellix::mailpage::detail {

inline constexpr std::string_view kAnchorStart = "<A";
inline constexpr std::string_view kAnchorEnd = "</A>";
inline constexpr std::string_view kMessageIdValue = classicLayout().messageIdPrefix;
// "id", the one character not examined (the equals sign of an unquoted id), the value.
inline constexpr std::size_t kIdValueOffset = 3;
inline constexpr std::size_t kMessageIdLength = kIdValueOffset + kMessageIdValue.size();

// Tells whether page positions, asked about in rising order, stand inside a tag: the nearest
// "<" or ">" before them is a "<". A title is text between tags, so a message id written into
// a title (by whoever wrote the mail) is never taken for the anchor's own id.
class TagInterior {
public:
    explicit TagInterior(std::string_view page) noexcept : page_(page), brackets_(page, '<', '>') {}

    bool contains(std::size_t pos) noexcept
    {
        // Each bracket is found once, whatever positions are asked about.
        for (std::size_t next = brackets_.at(scanned_); next < pos; next = brackets_.at(scanned_)) {
            inside_ = page_[next] == '<';
            scanned_ = next + 1;
        }
        return inside_;
    }

private:
    std::string_view page_;
    text::NextOfTwoBytes brackets_;
    std::size_t scanned_ = 0; // every bracket before this has been seen
    bool inside_ = false;
};

// Adds to `ids`, in page order, where "id" stands inside a tag before a message id value that
// lies wholly in [from, limit); `from` is at least kIdValueOffset and, like the ids found, never
// lower than in the call before with the same `tags`.
inline void collectMessageIds(std::string_view page, std::size_t from, std::size_t limit, TagInterior& tags,
                              std::vector<std::size_t>& ids)
{
    const std::string_view searched = page.substr(0, limit);
    for (std::size_t value = findMarker(searched, from, kMessageIdValue, false); value != std::string_view::npos;
         value = findMarker(searched, value + 1, kMessageIdValue, false)) {
        const std::size_t id = value - kIdValueOffset;
        if (text::hasFoldedWordAt(page, id, "id") && tags.contains(id))
            ids.push_back(id);
    }
}

// Calls `visit(start, end)` for every anchor of the page in page order, `start` where its
// "<A" stands and `end` where its "</A>" does (the page's size when none follows), until
// `visit` returns false.
template <typename Visit>
void forEachAnchor(std::string_view page, Visit visit)
{
    MarkerCursor ends(page, kAnchorEnd, false);
    for (std::size_t start = findMarker(page, 0, kAnchorStart, false); start != std::string_view::npos;
         start = findMarker(page, start + 1, kAnchorStart, false)) {
        if (!visit(start, ends.nextFrom(start + 1)))
            return;
    }
}

} // namespace quellix::mailpage::detail
