// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

// Marker searching shared by the page scanners. A page may hold thousands of start markers
// whose end marker comes late or never; the scanners therefore look for each stretch of the
// page once and remember what they found, since the starts they ask about only move forward
// and the ends they belong to never move back.
namespace quellix::mailpage::detail {

// Where `marker` first stands at or after `from`, or npos. With `foldCase` the page's ASCII
// letters are folded and `marker` is given in lower case.
std::size_t findMarker(std::string_view page, std::size_t from, std::string_view marker, bool foldCase) noexcept;

// The occurrences of one marker, asked for at positions that never go back.
class MarkerCursor {
public:
    MarkerCursor(std::string_view page, std::string_view marker, bool foldCase) noexcept;

    // The first occurrence at or after `from`; the page's size when there is none, so that a
    // fragment whose end never comes runs to the end of the page.
    std::size_t nextFrom(std::size_t from) noexcept;

    // The first occurrence that lies wholly in [from, limit), or npos. Only that stretch is
    // searched, so a marker looked for inside fragments costs nothing between them.
    std::size_t firstWithin(std::size_t from, std::size_t limit) noexcept;

    // Neither `from` nor `limit` may be smaller than in the call before.

private:
    std::string_view page_;
    std::string_view marker_;
    bool foldCase_;
    // What the last search found: the first occurrence from where it began that lies wholly
    // before searchedTo_, or npos for none.
    std::size_t searchedTo_ = 0;
    std::size_t found_;
};

// Where the text after the last ">" begins in a fragment of the page: the position after the
// last ">" that stands in [start, last), or `start` when none does. The character at `last`
// always belongs to the text. Fragments that end together share the answer, so the page is
// searched once per `last`; `start` must not be smaller than in the call before, and `last`
// must not either.
class TextStartFinder {
public:
    explicit TextStartFinder(std::string_view page) noexcept : page_(page) {}

    std::size_t textStart(std::size_t start, std::size_t last) noexcept;

private:
    std::string_view page_;
    bool searched_ = false;
    std::size_t last_ = 0;
    std::size_t tagEnd_ = 0; // the ">" found for last_; meaningless when !hasTagEnd_
    bool hasTagEnd_ = false;
};

} // namespace quellix::mailpage::detail
