// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/uid_sets.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace quellix::imap {
namespace {

std::size_t digitsOf(std::uint64_t number) noexcept
{
    std::size_t digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return digits;
}

// How many UIDs of a run from `first`, of `runLength` UIDs, go into a set that has room for
// `room` more bytes and `countRoom` more UIDs: as "first" or "first:last", the last UID as
// high as the room takes.
std::size_t takenOfRun(std::uint32_t first, std::size_t runLength, std::size_t room, std::size_t countRoom) noexcept
{
    const std::size_t firstDigits = digitsOf(first);
    if (countRoom == 0 || room < firstDigits)
        return 0;
    const std::size_t most = std::min(runLength, countRoom);
    if (most == 1 || room < 2 * firstDigits + 1)
        return 1;
    // "first:" leaves room for a last UID of this many digits, at least as many as first's.
    const std::size_t lastDigits = room - firstDigits - 1;
    std::uint64_t highest = 1;
    for (std::size_t n = 0; n < lastDigits && highest <= UINT32_MAX; ++n)
        highest *= 10;
    const std::uint64_t last = std::min<std::uint64_t>(std::uint64_t{first} + most - 1, highest - 1);
    return static_cast<std::size_t>(last - first + 1);
}

} // namespace

std::vector<UidSet> joinedUidSets(std::vector<std::uint32_t> uids, std::size_t maxBytes, std::size_t maxUids)
{
    if (maxBytes < kLongestUidRange || maxUids == 0)
        throw std::invalid_argument("a set of UIDs needs room for one range at least");
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    std::vector<UidSet> sets;
    for (std::size_t next = 0; next < uids.size();) {
        // The run of consecutive UIDs that begins here, as far as one set could take.
        std::size_t runEnd = next;
        while (runEnd + 1 < uids.size() && runEnd - next + 1 < maxUids && uids[runEnd + 1] == uids[runEnd] + 1)
            ++runEnd;
        UidSet* set = sets.empty() ? nullptr : &sets.back();
        const std::size_t comma = set != nullptr && !set->text.empty() ? 1 : 0;
        const std::size_t taken = set == nullptr ? 0
                                                 : takenOfRun(uids[next], runEnd - next + 1,
                                                              maxBytes - std::min(maxBytes, set->text.size() + comma),
                                                              maxUids - set->uids.size());
        if (taken == 0) {
            sets.emplace_back();
            continue;
        }
        if (comma == 1)
            set->text += ',';
        set->text += std::to_string(uids[next]);
        if (taken > 1)
            set->text += ':' + std::to_string(uids[next + taken - 1]);
        set->uids.insert(set->uids.end(), uids.begin() + static_cast<std::ptrdiff_t>(next),
                         uids.begin() + static_cast<std::ptrdiff_t>(next + taken));
        next += taken;
    }
    return sets;
}

} // namespace quellix::imap
