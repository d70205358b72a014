// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/marker_search.h"

#include "text/ascii_case.h"

#include <algorithm>
#include <cstring>

namespace quellix::mailpage::detail {

namespace {

bool isAsciiLetter(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::size_t findByte(std::string_view page, std::size_t from, char c) noexcept
{
    if (from >= page.size())
        return std::string_view::npos;
    const void* hit = std::memchr(page.data() + from, c, page.size() - from);
    return hit == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - page.data());
}

} // namespace

std::size_t findMarker(std::string_view page, std::size_t from, std::string_view marker, bool foldCase) noexcept
{
    if (marker.empty())
        return from <= page.size() ? from : std::string_view::npos;
    if (page.size() < marker.size())
        return std::string_view::npos;
    const std::size_t lastStart = page.size() - marker.size();

    // A marker that begins with "<" (no folding touches it) or is matched exactly lets the
    // library's byte search skip to the candidates. The one folded marker that begins with a
    // letter, the contact class, is looked for byte by byte, and only inside spans.
    if (!foldCase || !isAsciiLetter(marker.front())) {
        for (std::size_t pos = findByte(page, from, marker.front()); pos != std::string_view::npos && pos <= lastStart;
             pos = findByte(page, pos + 1, marker.front())) {
            // Tags stand close together; most candidates fail on their second character.
            if (marker.size() > 1) {
                const char second = foldCase ? text::foldAscii(page[pos + 1]) : page[pos + 1];
                if (second != marker[1])
                    continue;
            }
            const bool equal = foldCase ? text::hasFoldedWordAt(page, pos, marker)
                                        : std::memcmp(page.data() + pos, marker.data(), marker.size()) == 0;
            if (equal)
                return pos;
        }
        return std::string_view::npos;
    }
    for (std::size_t pos = from; pos <= lastStart; ++pos) {
        if (text::foldAscii(page[pos]) == marker.front() && text::hasFoldedWordAt(page, pos, marker))
            return pos;
    }
    return std::string_view::npos;
}

MarkerCursor::MarkerCursor(std::string_view page, std::string_view marker, bool foldCase) noexcept
    : page_(page), marker_(marker), foldCase_(foldCase), found_(std::string_view::npos)
{
}

std::size_t MarkerCursor::nextFrom(std::size_t from) noexcept
{
    const std::size_t pos = firstWithin(from, page_.size());
    return pos == std::string_view::npos ? page_.size() : pos;
}

std::size_t MarkerCursor::firstWithin(std::size_t from, std::size_t limit) noexcept
{
    limit = std::min(limit, page_.size());
    if (found_ != std::string_view::npos && found_ >= from)
        return found_; // the first from an earlier start, so the first from this one as well
    // Nothing before the occurrence found last, or before the end of a stretch that held
    // none, needs looking at again.
    std::size_t searchFrom = from;
    if (found_ == std::string_view::npos && searchedTo_ >= marker_.size())
        searchFrom = std::max(searchFrom, searchedTo_ - marker_.size() + 1);
    found_ = findMarker(page_.substr(0, limit), searchFrom, marker_, foldCase_);
    searchedTo_ = limit;
    return found_;
}

std::size_t TextStartFinder::textStart(std::size_t start, std::size_t last) noexcept
{
    // Only the stretch from the first start asked about down to `last` is searched: a later
    // fragment with the same end starts further on, and a ">" before its start is outside it.
    if (!searched_ || last != last_) {
        searched_ = true;
        last_ = last;
        hasTagEnd_ = false;
        if (start < last) {
            const void* hit = ::memrchr(page_.data() + start, '>', last - start);
            if (hit != nullptr) {
                hasTagEnd_ = true;
                tagEnd_ = static_cast<std::size_t>(static_cast<const char*>(hit) - page_.data());
            }
        }
    }
    if (hasTagEnd_ && tagEnd_ >= start)
        return tagEnd_ + 1;
    return start;
}

} // namespace quellix::mailpage::detail
