// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

namespace quellix {

// Follows one list of a rule book, so that a view of it can show each change as it happens:
// told before a change (the list is as it was) and after it (the list is as it is now).
class RuleListObserver {
public:
    virtual ~RuleListObserver() = default;

    virtual void entriesAboutToBeAppended(std::size_t first, std::size_t count) = 0;
    virtual void entriesAppended() = 0;
    virtual void entryAboutToBeRemoved(std::size_t row) = 0;
    virtual void entryRemoved() = 0;
    // One entry goes to `row`, the entries from there on one row down.
    virtual void entryAboutToBeInserted(std::size_t row) = 0;
    virtual void entryInserted() = 0;
    virtual void entryReplaced(std::size_t row) = 0;
    virtual void entriesAboutToBeReordered() = 0;
    // `order[i]` is the row the entry now at row i had before.
    virtual void entriesReordered(const std::vector<std::size_t>& order) = 0;
    // The whole list is put in place of what it held.
    virtual void entriesAboutToBeReset() = 0;
    virtual void entriesReset() = 0;
};

} // namespace quellix
