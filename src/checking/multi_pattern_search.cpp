// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/multi_pattern_search.h"

#include <algorithm>
#include <numeric>

namespace quellix::checking {

namespace {

unsigned char byteAt(std::string_view text, std::size_t pos) noexcept
{
    return static_cast<unsigned char>(text[pos]);
}

} // namespace

MultiPatternSearch::MultiPatternSearch(std::span<const std::string_view> patterns)
{
    // In sorted order the patterns through one state (those sharing its path from the root)
    // form one run, with those that end in the state at its start; each child's run is the
    // part of it that continues with the child's byte. So the trie is laid out breadth first
    // from the runs alone, one state at a time, without a tree of nodes to renumber.
    std::vector<std::uint32_t> order(patterns.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return patterns[a] < patterns[b]; });
    const auto patternAt = [&](std::uint32_t pos) { return patterns[order[pos]]; };

    // Each pattern adds a state for each byte past what it shares with the one before it in
    // sorted order; counted first, so that every array is made once at its size.
    std::size_t stateCount = 1;
    for (std::uint32_t pos = 0; pos < order.size(); ++pos) {
        const std::string_view pattern = patternAt(pos);
        const std::string_view before = pos == 0 ? std::string_view() : patternAt(pos - 1);
        const auto shared = std::mismatch(pattern.begin(), pattern.end(), before.begin(), before.end());
        stateCount += static_cast<std::size_t>(pattern.end() - shared.first);
    }
    firstChild_.reserve(stateCount + 1);
    label_.reserve(stateCount);
    fallback_.reserve(stateCount);
    found_.reserve(stateCount);

    // For the building only: each state's run of `order` and its depth.
    struct Run {
        std::uint32_t begin;
        std::uint32_t end;
        std::uint32_t depth;
    };
    std::vector<Run> runs;
    runs.reserve(stateCount);
    runs.push_back({0, static_cast<std::uint32_t>(order.size()), 0});
    label_.push_back(0);
    fallback_.push_back(0);

    for (std::uint32_t state = 0; state < runs.size(); ++state) {
        const Run run = runs[state];
        firstChild_.push_back(static_cast<std::uint32_t>(runs.size()));

        Found own;
        std::uint32_t pos = run.begin;
        for (; pos < run.end && patternAt(pos).size() == run.depth; ++pos)
            own.include({order[pos], order[pos]});
        // A fallback is shallower, so it came earlier and its patterns are complete.
        found_.push_back(own);
        found_.back().include(found_[fallback_[state]]);

        while (pos < run.end) {
            const unsigned char byte = byteAt(patternAt(pos), run.depth);
            std::uint32_t runEnd = pos + 1;
            while (runEnd < run.end && byteAt(patternAt(runEnd), run.depth) == byte)
                ++runEnd;
            const auto added = static_cast<std::uint32_t>(runs.size());
            runs.push_back({pos, runEnd, run.depth + 1});
            label_.push_back(byte);
            // Every state shallower than this one has its children laid out by now, so the
            // fallback's transitions can be followed already.
            if (state == 0) {
                rootNext_[byte] = added;
                fallback_.push_back(0);
            } else {
                fallback_.push_back(next(fallback_[state], byte));
            }
            pos = runEnd;
        }
    }
    firstChild_.push_back(static_cast<std::uint32_t>(runs.size()));
}

std::uint32_t MultiPatternSearch::child(std::uint32_t state, unsigned char byte) const noexcept
{
    const std::uint32_t end = firstChild_[state + 1];
    for (std::uint32_t c = firstChild_[state]; c < end; ++c) {
        if (label_[c] == byte)
            return c;
    }
    return 0;
}

std::uint32_t MultiPatternSearch::next(std::uint32_t state, unsigned char byte) const noexcept
{
    // Each fallback is shallower, and each byte goes at most one state deeper, so a search
    // follows at most as many fallbacks as it reads bytes.
    while (state != 0) {
        if (const std::uint32_t c = child(state, byte); c != 0)
            return c;
        state = fallback_[state];
    }
    return rootNext_[byte];
}

MultiPatternSearch::Found MultiPatternSearch::find(std::string_view text) const noexcept
{
    Found found = found_[0];
    std::uint32_t state = 0;
    for (const char c : text) {
        state = next(state, static_cast<unsigned char>(c));
        found.include(found_[state]);
    }
    return found;
}

} // namespace quellix::checking
