// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/rule_book.h"

#include "platform/io_error.h"
#include "rules/rule_file.h"
#include "rules/rule_list_observer.h"

#include <algorithm>

namespace quellix {

// Holds the rule lists in memory and keeps each list's observer, its unwritten flag and the change
// handler in step with its content. Edits tell the observer and then go through changed(), while
// entries read by load() reach the observer but leave flag and handler alone. The readAtStart_
// flags set by load() decide whether write() may touch a file, so load() has to run before a list
// can be saved. Observers are plain pointers that the book does not own.
RuleListNotReadAtStart::RuleListNotReadAtStart(std::string path)
    : std::runtime_error("The list was not saved, because its file \"" + path +
                         "\" was not read at start and is left as it is"),
      path_(std::move(path))
{
}

RuleBook::RuleBook(std::string folder) : folder_(std::move(folder)) {}

std::string RuleBook::filePath(RuleListId id) const
{
    return folder_ + std::string(ruleFileName(id));
}

// Reads are appended, so a second call would double the entries.
void RuleBook::load()
{
    for (const RuleListId id : kAllRuleLists) {
        RuleList loaded;
        try {
            loadRuleFile(loaded, filePath(id));
        } catch (const IoError&) {
            // The entries read before the fault stay in the list.
            appendLoaded(id, loaded);
            throw;
        }
        appendLoaded(id, loaded);
        // Reached also for a missing file, since loadRuleFile() returns normally then; such a list
        // may be written later, which creates its file.
        readAtStart_[index(id)] = true;
    }
}

std::optional<RuleListId> RuleBook::listNotReadAtStart() const
{
    for (const RuleListId id : kAllRuleLists) {
        if (!wasReadAtStart(id))
            return id;
    }
    return std::nullopt;
}

void RuleBook::appendLoaded(RuleListId id, const RuleList& entries)
{
    if (entries.empty())
        return;
    RuleList& list = lists_[id];
    RuleListObserver* observer = observers_[index(id)];
    if (observer != nullptr)
        observer->entriesAboutToBeAppended(list.size(), entries.size());
    list.insert(list.end(), entries.begin(), entries.end());
    if (observer != nullptr)
        observer->entriesAppended();
}

void RuleBook::append(RuleListId id, const RuleList& entries)
{
    if (entries.empty())
        return;
    appendLoaded(id, entries);
    changed(id);
}

void RuleBook::replace(RuleListId id, std::size_t row, const RuleEntry& entry)
{
    RuleList& list = lists_[id];
    if (row >= list.size() || list[row] == entry)
        return;
    list[row] = entry;
    if (RuleListObserver* observer = observers_[index(id)])
        observer->entryReplaced(row);
    changed(id);
}

void RuleBook::remove(RuleListId id, std::vector<std::size_t> rows)
{
    RuleList& list = lists_[id];
    // Sorted and without duplicates, the rows can be erased from the back, where no erasure shifts
    // a row still to come: {3, 1, 3} becomes {1, 3}, and 3 goes before 1. A duplicate left in
    // would erase a second, wrong entry.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    bool removed = false;
    RuleListObserver* observer = observers_[index(id)];
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (*row >= list.size())
            continue;
        if (observer != nullptr)
            observer->entryAboutToBeRemoved(*row);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*row));
        if (observer != nullptr)
            observer->entryRemoved();
        removed = true;
    }
    if (removed)
        changed(id);
}

void RuleBook::reorder(RuleListId id, const std::vector<std::size_t>& order)
{
    RuleList& list = lists_[id];
    std::vector<std::size_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // A valid order, once sorted, is exactly 0, 1, 2 and so on up to the list's size. This must
    // hold before the moves below, which index the list unchecked and would take an emptied entry
    // for a repeated row.
    bool eachRowOnce = sorted.size() == list.size();
    for (std::size_t i = 0; eachRowOnce && i < sorted.size(); ++i)
        eachRowOnce = sorted[i] == i;
    if (!eachRowOnce)
        throw std::invalid_argument("a new order of a rule list names each row once");
    // With each row known to occur once, ascending order means the present order.
    if (std::is_sorted(order.begin(), order.end()))
        return;
    RuleListObserver* observer = observers_[index(id)];
    if (observer != nullptr)
        observer->entriesAboutToBeReordered();
    RuleList reordered;
    reordered.reserve(list.size());
    for (const std::size_t row : order)
        reordered.push_back(std::move(list[row]));
    list = std::move(reordered);
    if (observer != nullptr)
        observer->entriesReordered(order);
    changed(id);
}

void RuleBook::write(RuleListId id)
{
    // Cleared before both steps that can throw, so a failed write leaves the list marked as
    // written.
    unwritten_[index(id)] = false;
    if (!wasReadAtStart(id))
        throw RuleListNotReadAtStart(filePath(id));
    writeRuleFile(lists_[id], filePath(id));
}

void RuleBook::changed(RuleListId id)
{
    // Set before the handler runs, so that a handler calling write() at once leaves the flag
    // clear.
    unwritten_[index(id)] = true;
    if (changeHandler_)
        changeHandler_(id);
}

} // namespace quellix
