// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quellix::checking {

// Which of a fixed set of byte patterns occur in a text, found in one pass over the text
// (an Aho-Corasick automaton): the time grows with the text's length, not with the number
// of patterns. Bytes are compared as they are, so callers fold both sides first.
//
// The automaton keeps, for each of its states, the lowest and the highest index of the
// patterns that end there (its own and those of its suffixes), so a search costs the same
// however many patterns overlap in the text. States are numbered breadth first and the
// children of a state are consecutive states, so a state needs no table of its own: its
// transitions are the labels of its children, and the root alone has a table of 256.
class MultiPatternSearch {
public:
    // The first and the last pattern, in the order given, that occur in a text.
    struct Found {
        std::uint32_t first = UINT32_MAX;
        std::uint32_t last = 0;

        bool any() const noexcept { return first != UINT32_MAX; }
        void include(const Found& other) noexcept
        {
            first = std::min(first, other.first);
            last = std::max(last, other.last);
        }
        friend bool operator==(const Found&, const Found&) = default;
    };

    // The patterns may repeat and may be empty; an empty pattern occurs in every text, the
    // empty text included. The automaton keeps no reference to them.
    explicit MultiPatternSearch(std::span<const std::string_view> patterns);

    Found find(std::string_view text) const noexcept;

private:
    std::uint32_t next(std::uint32_t state, unsigned char byte) const noexcept;
    std::uint32_t child(std::uint32_t state, unsigned char byte) const noexcept;

    // State s's children are the states from firstChild_[s] up to firstChild_[s + 1].
    std::vector<std::uint32_t> firstChild_;
    // The byte on the edge into each state.
    std::vector<unsigned char> label_;
    // The state of the longest proper suffix that is also a state.
    std::vector<std::uint32_t> fallback_;
    // The patterns that end in each state or in any state on its chain of fallbacks.
    std::vector<Found> found_;
    // The root's children by byte; 0 (the root) where no pattern starts with the byte.
    std::array<std::uint32_t, 256> rootNext_{};
};

} // namespace quellix::checking
