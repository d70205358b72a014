// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

// How much one scan of a page may return. On a page whose fragments each close before the next
// one opens, the items are separate pieces of the page, each beside markers of its own: the
// dearest, a sender cell of one byte, costs a string and that byte for the ten bytes of its
// cell, so the items with their strings take less than four times the page's size. A page
// whose fragments never close, or whose anchor names one message many times, makes every
// fragment that reaches a stretch of text return that stretch again: the result grows with
// the square of the page, and a hostile page of a few kilobytes would take gigabytes. A scan
// therefore stops once its items would outgrow four times the page's size, plus a floor for
// small pages; no page that a mail site serves comes near that.
namespace quellix::mailpage::detail {

inline constexpr std::size_t kScanBudgetPerPageByte = 4;
inline constexpr std::size_t kScanBudgetFloor = std::size_t{1} << 20;
// What an item costs besides its own bytes: the string that holds it, which is also what keeps
// a flood of empty items within the budget.
inline constexpr std::size_t kItemOverhead = sizeof(std::string);

// The bytes one scan of a page of `pageSize` bytes may return, items counted with their
// overhead.
constexpr std::size_t scanBudget(std::size_t pageSize) noexcept
{
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    if (pageSize > (most - kScanBudgetFloor) / kScanBudgetPerPageByte)
        return most;
    return kScanBudgetFloor + kScanBudgetPerPageByte * pageSize;
}

// What is left of one scan's budget as it hands out items in page order.
class ScanBudget {
public:
    explicit constexpr ScanBudget(std::size_t pageSize) noexcept : left_(scanBudget(pageSize)) {}

    // How many of `copies` items of `length` bytes each still fit; those are taken from the
    // budget. Fewer than `copies` means the scan has reached its end.
    constexpr std::size_t take(std::size_t length, std::size_t copies = 1) noexcept
    {
        const std::size_t cost = length + kItemOverhead;
        const std::size_t fitting = std::min(copies, left_ / cost);
        left_ -= fitting * cost;
        return fitting;
    }

private:
    std::size_t left_;
};

} // namespace quellix::mailpage::detail
