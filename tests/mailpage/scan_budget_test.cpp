// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/scan_budget.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <vector>

namespace quellix::mailpage::detail {
namespace {

TEST(ScanBudget, GrowsWithThePageAndSaturates)
{
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    EXPECT_EQ(scanBudget(0), kScanBudgetFloor);
    // Each unit of page length adds four to the floor, so 1000 adds 4000.
    EXPECT_EQ(scanBudget(1000), kScanBudgetFloor + 4000);
    EXPECT_EQ(scanBudget(50'000'000), kScanBudgetFloor + 200'000'000);
    // Four times this length overflows size_t; the result must stop at the maximum, since a
    // wrapped product could leave a huge page a small budget.
    EXPECT_EQ(scanBudget(most / 2), most);
    EXPECT_EQ(scanBudget(most), most);
}

TEST(ScanBudget, HandsOutWhatFitsAndNoMore)
{
    struct Take {
        std::size_t length;
        std::size_t copies;
        std::size_t fitting;
    };
    struct Case {
        const char* what;
        std::vector<Take> takes; // on the budget of an empty page, one after another
    };
    constexpr std::size_t budget = kScanBudgetFloor;
    constexpr std::size_t overhead = kItemOverhead;
    // An item costs its length plus the overhead, so a length of budget - overhead uses up
    // everything. The shorter item's length, budget % (1000 + overhead) - overhead, needs a
    // remainder of at least the overhead, or the unsigned subtraction wraps round.
    const Case cases[] = {
        {"empty items cost their string", {{0, budget, budget / overhead}, {0, 1, 0}}},
        {"an item that fills the budget exactly", {{budget - overhead, 1, 1}, {0, 1, 0}}},
        {"an item one byte too long takes nothing", {{budget - overhead + 1, 1, 0}, {budget - overhead, 1, 1}}},
        {"copies stop at the last that fits", {{1000, 5000, budget / (1000 + overhead)}, {1000, 1, 0}}},
        {"what is left serves a shorter item",
         {{1000, budget / (1000 + overhead), budget / (1000 + overhead)},
          {budget % (1000 + overhead) - overhead, 1, 1},
          {0, 1, 0}}},
        {"no copies asked, none given", {{10, 0, 0}, {budget - overhead, 1, 1}}},
    };
    for (const Case& c : cases) {
        // Takes of one case draw on the same budget, so their order matters; a refused take must
        // leave it whole for the next.
        ScanBudget left(0);
        for (const Take& take : c.takes)
            EXPECT_EQ(left.take(take.length, take.copies), take.fitting) << c.what;
    }
}

} // namespace
} // namespace quellix::mailpage::detail
