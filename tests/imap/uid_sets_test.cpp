// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/uid_sets.h"

#include "support/imap_uid_set_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quellix::imap {
namespace {

using test::uidsNamedBy;

// Both ends are included when the step lands on them: 1 to 10 by 2 gives 1, 3, 5, 7, 9.
std::vector<std::uint32_t> uidRange(std::uint32_t first, std::uint32_t last, std::uint32_t step = 1)
{
    std::vector<std::uint32_t> uids;
    // Counted in 64 bits: with `last` at 4294967295, a 32-bit counter would wrap to 0 and the loop
    // would not end.
    for (std::uint64_t uid = first; uid <= last; uid += step)
        uids.push_back(static_cast<std::uint32_t>(uid));
    return uids;
}

// `a` is taken by value, so a list shared between cases, such as `atTheBound`, stays as it was.
std::vector<std::uint32_t> joined(std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(UidSets, JoinEveryUidOnceIntoTheFewestSetsWithinTheBounds)
{
    // Every other UID from 2 to 4,000: 9,447 bytes as one set.
    const std::vector<std::uint32_t> scattered = uidRange(2, 4000, 2);
    // "1:3,5,7:9,11,13,15:17" is 21 bytes, the least bound there may be.
    const std::vector<std::uint32_t> atTheBound{1, 2, 3, 5, 7, 8, 9, 11, 13, 15, 16, 17};
    struct Case {
        const char* what;
        std::vector<std::uint32_t> uids;
        // Bounds the set's text alone, its commas and colons counted, without the command around
        // it.
        std::size_t maxBytes;
        std::size_t maxUids;
        std::vector<std::string> texts; // empty: only the count below is known
        std::size_t count;
    };
    // Where a run is split, the byte bound decides: "1,3,5,7,10,12," is 14 bytes, so "100:999"
    // fills the 21 exactly and 1000 goes to the next set. After "1,3,5,7,9,11,13,100", 19 bytes,
    // ":101" would make 23, so the range starts over in the second set.
    const Case cases[] = {
        {"no UID, no set", {}, 100, 10, {}, 0},
        {"one UID", {42}, 100, 10, {"42"}, 1},
        {"runs become ranges, lone UIDs stay", {1, 2, 3, 5, 7, 8, 10}, 100, 10, {"1:3,5,7:8,10"}, 1},
        {"given in any order, with repeats", {9, 3, 4, 3, 5, 1, 9}, 100, 10, {"1,3:5,9"}, 1},
        {"exactly at the byte bound", atTheBound, 21, 100, {"1:3,5,7:9,11,13,15:17"}, 1},
        {"one UID too many for the bytes", joined(atTheBound, {19}), 21, 100, {"1:3,5,7:9,11,13,15:17", "19"}, 2},
        {"exactly at the count bound", uidRange(1, 10, 2), 100, 5, {"1,3,5,7,9"}, 1},
        {"one UID too many for the count", uidRange(1, 12, 2), 100, 5, {"1,3,5,7,9", "11"}, 2},
        {"a run longer than the count bound is split",
         uidRange(1, 2500),
         100,
         1000,
         {"1:1000", "1001:2000", "2001:2500"},
         3},
        {"a run is split where the first set has room for part of it",
         joined({1, 3, 5, 7, 10, 12}, uidRange(100, 1000)),
         21,
         10000,
         {"1,3,5,7,10,12,100:999", "1000"},
         2},
        {"or for its first UID alone",
         joined({1, 3, 5, 7, 9, 11, 13}, uidRange(100, 1000)),
         21,
         10000,
         {"1,3,5,7,9,11,13,100", "101:1000"},
         2},
        {"the highest UIDs", {4294967294, 4294967295}, 21, 10, {"4294967294:4294967295"}, 1},
        {"2,000 scattered UIDs in as few sets as 8,000 bytes allow", scattered, 7970, 10000, {}, 2},
        {"the same within 1,000 UIDs a set", scattered, 7970, 1000, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<UidSet> sets = joinedUidSets(c.uids, c.maxBytes, c.maxUids);
        // Stops the test on a wrong count, since `c.texts[n]` below is read for each set and would
        // run past its end.
        ASSERT_EQ(sets.size(), c.count);
        // What the sets should hold together: sorted first, as `unique` drops only neighbouring
        // repeats. 9,3,4,3,5,1,9 becomes 1,3,4,5,9.
        std::vector<std::uint32_t> expected = c.uids;
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        std::vector<std::uint32_t> named;
        for (std::size_t n = 0; n < sets.size(); ++n) {
            const UidSet& set = sets[n];
            if (!c.texts.empty()) {
                EXPECT_EQ(set.text, c.texts[n]);
            }
            EXPECT_LE(set.text.size(), c.maxBytes);
            EXPECT_LE(set.uids.size(), c.maxUids);
            // What the text names is what the set says it holds, and the next set's first UID
            // would not have fitted.
            EXPECT_EQ(uidsNamedBy(set.text), set.uids);
            // The last set has no successor and may end well short of both bounds.
            if (n + 1 < sets.size()) {
                const std::string longer = set.text + "," + std::to_string(sets[n + 1].uids.front());
                EXPECT_TRUE(longer.size() > c.maxBytes || set.uids.size() == c.maxUids) << set.text.size();
            }
            named.insert(named.end(), set.uids.begin(), set.uids.end());
        }
        // `named` is compared unsorted, so this also holds the sets to ascending order, with no
        // UID lost or in two sets.
        EXPECT_EQ(named, expected);
    }
}

TEST(UidSets, BoundsThatCannotHoldOneRangeAreRefused)
{
    // The bound itself is refused, whatever the UIDs: "1:2" would take only 3 bytes.
    EXPECT_THROW(joinedUidSets({1, 2}, kLongestUidRange - 1, 10), std::invalid_argument);
    // With room for no UID, no number of sets could hold the two.
    EXPECT_THROW(joinedUidSets({1, 2}, 100, 0), std::invalid_argument);
}

} // namespace
} // namespace quellix::imap
