// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/rule_book.h"

#include "platform/io_error.h"
#include "rules/rule_file.h"
#include "rules/rule_list_observer.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace quellix {

// Keeps the rule lists in memory in step with their files and lets edits be taken back. An edit
// changes the list between calls to its observer, where one is set, hands the history what is
// needed to reverse it, and ends in changed(), which marks the list unwritten and calls the
// handlers. Undo runs through the same path with recording switched off. Writing first compares
// the file with what was last read or written, so load() has to come before the first write, which
// is otherwise refused.
RuleListNotReadAtStart::RuleListNotReadAtStart(std::string path)
    : RuleFileRefusal("The list was not saved, because its file \"" + path +
                          "\" was not read at start and is left as it is",
                      path)
{
}

RuleFileChangedOnDisk::RuleFileChangedOnDisk(std::string path)
    : RuleFileRefusal("The list was not saved, because its file \"" + path +
                          "\" changed on disk meanwhile; the list now holds what the file holds",
                      path)
{
}

RuleBook::RuleBook(std::string folder) : folder_(std::move(folder)) {}

std::string RuleBook::filePath(RuleListId id) const
{
    return folder_ + std::string(ruleFileName(id));
}

void RuleBook::load()
{
    for (const RuleListId id : kAllRuleLists) {
        // No result counts as empty content: the list stays empty but is still marked as read, so
        // it may be written later.
        const std::optional<ReadResult> file = readWholeFile(filePath(id), ReadAccess::ReadWrite);
        const std::string_view bytes = file ? std::string_view(file->bytes) : std::string_view();
        RuleList loaded;
        appendRuleRecords(loaded, bytes);
        // The entries read before a fault stay in the list.
        appendLoaded(id, loaded);
        // Thrown before the two marks below are set, so write() refuses this list and those after
        // it.
        if (file && file->errnoValue)
            throwFileError(*file->errnoValue);
        onDisk_[index(id)] = imageOf(bytes);
        readAtStart_[index(id)] = true;
    }
}

bool RuleBook::FileStamp::operator==(const FileStamp& other) const
{
    // The nanoseconds count too, so two writes within the same second still give different stamps.
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == other.device && inode == other.inode && size == other.size && same(modified, other.modified) &&
           same(changed, other.changed);
}

RuleBook::FileImage RuleBook::imageOf(std::string_view bytes)
{
    return {bytes.size(), std::hash<std::string_view>{}(bytes)};
}

bool RuleBook::reloadIfChanged(RuleListId id)
{
    // A list not read whole stays so for the run, as at start: it is not written again, so
    // nothing of its file can be lost, and no check runs that would judge by less than it.
    if (!wasReadAtStart(id))
        return false;
    const std::string path = filePath(id);
    struct stat info {};
    const bool stated = ::stat(path.c_str(), &info) == 0;
    // A stat that fails for another reason, such as EACCES, goes on without a stamp to the read
    // below.
    if (stated ? !S_ISREG(info.st_mode) : errno == ENOENT || errno == ENOTDIR)
        return false;
    const std::size_t slot = index(id);
    // The stamp is taken before the read. If the file changes between the two, the stored stamp is
    // older than the bytes, and the next call reads again instead of missing the change.
    std::optional<FileStamp> stamp;
    if (stated)
        stamp = FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    // Without the first test, a failed stat would equal an empty readStamp_, as after write(), and
    // pass for an unchanged file.
    if (stamp && readStamp_[slot] == stamp)
        return false;
    std::optional<ReadResult> file;
    try {
        file = readWholeFile(path, ReadAccess::ReadWrite);
    } catch (const IoError&) {
        // Nothing was read here, so the list becomes empty, and marking it unread keeps that
        // emptiness from being written over the file.
        takeFromFile(id, {});
        markUnread(id);
        throw;
    }
    if (!file)
        return false;
    const FileImage image = imageOf(file->bytes);
    // The same bytes under a new stamp, as after the book's own write, only refresh the stamp;
    // list and history stay. A partial read never counts as the same, even if its bytes match.
    if (!file->errnoValue && onDisk_[slot] == image) {
        readStamp_[slot] = stamp;
        return false;
    }
    RuleList loaded;
    appendRuleRecords(loaded, file->bytes);
    takeFromFile(id, std::move(loaded));
    if (file->errnoValue) {
        markUnread(id);
        throwFileError(*file->errnoValue);
    }
    readAtStart_[slot] = true;
    onDisk_[slot] = image;
    readStamp_[slot] = stamp;
    return true;
}

// Changes in the history name rows of the old content, so they are dropped with it. It does not go
// through changed(), so the change handler is not called.
void RuleBook::takeFromFile(RuleListId id, RuleList entries)
{
    RuleListObserver* observer = observers_[index(id)];
    if (observer != nullptr)
        observer->entriesAboutToBeReset();
    lists_[id] = std::move(entries);
    if (observer != nullptr)
        observer->entriesReset();
    history_.forget(id);
    historyChanged();
}

// Clearing the read mark makes both write() and reloadIfChanged() stop at their first check for
// the rest of the run.
void RuleBook::markUnread(RuleListId id)
{
    readAtStart_[index(id)] = false;
    lostInRun_[index(id)] = true;
    onDisk_[index(id)].reset();
    readStamp_[index(id)].reset();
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
    // A count is enough to undo this, as the new entries are the tail of the list.
    record({.list = id, .kind = RuleHistory::Change::Kind::Appended, .count = entries.size()});
    changed(id);
}

void RuleBook::replace(RuleListId id, std::size_t row, const RuleEntry& entry)
{
    RuleList& list = lists_[id];
    if (row >= list.size() || list[row] == entry)
        return;
    // Recorded before the assignment below, while the row still holds the old entry.
    record({.list = id, .kind = RuleHistory::Change::Kind::Replaced, .entries = {{row, list[row]}}});
    list[row] = entry;
    if (RuleListObserver* observer = observers_[index(id)])
        observer->entryReplaced(row);
    changed(id);
}

void RuleBook::remove(RuleListId id, std::vector<std::size_t> rows)
{
    RuleList& list = lists_[id];
    // Sorted and without duplicates, {4, 1, 4} becomes {1, 4}. Row 4 goes first, so row 1 keeps
    // its number; a duplicate left in would remove a second, different entry.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    RuleHistory::Change removed{.list = id, .kind = RuleHistory::Change::Kind::Removed};
    RuleListObserver* observer = observers_[index(id)];
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (*row >= list.size())
            continue;
        if (observer != nullptr)
            observer->entryAboutToBeRemoved(*row);
        removed.entries.emplace_back(*row, std::move(list[*row]));
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*row));
        if (observer != nullptr)
            observer->entryRemoved();
    }
    if (removed.entries.empty())
        return;
    // Collected from the last row down, but insertRemoved() needs them ascending: with rows 1 and
    // 4 gone from five, row 4 exists again only once row 1 is back.
    std::reverse(removed.entries.begin(), removed.entries.end());
    record(std::move(removed));
    changed(id);
}

void RuleBook::reorder(RuleListId id, const std::vector<std::size_t>& order)
{
    RuleList& list = lists_[id];
    std::vector<std::size_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // Sorted, a valid order reads 0, 1, 2 and so on: {2, 0, 1} passes, {0, 0, 2} fails at index 1.
    // This is checked before entries are moved, as a repeated row would yield an entry already
    // moved from.
    bool eachRowOnce = sorted.size() == list.size();
    for (std::size_t i = 0; eachRowOnce && i < sorted.size(); ++i)
        eachRowOnce = sorted[i] == i;
    if (!eachRowOnce)
        throw std::invalid_argument("a new order of a rule list names each row once");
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
    record({.list = id, .kind = RuleHistory::Change::Kind::Reordered, .order = order});
    changed(id);
}

void RuleBook::insertRemoved(RuleListId id, const std::vector<std::pair<std::size_t, RuleEntry>>& entries)
{
    // In ascending order of their former rows, each goes back to its row.
    RuleList& list = lists_[id];
    RuleListObserver* observer = observers_[index(id)];
    for (const auto& [row, entry] : entries) {
        const std::size_t at = std::min(row, list.size());
        if (observer != nullptr)
            observer->entryAboutToBeInserted(at);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), entry);
        if (observer != nullptr)
            observer->entryInserted();
    }
    changed(id);
}

void RuleBook::takeBack(const RuleHistory::Change& change)
{
    const RuleListId id = change.list;
    switch (change.kind) {
    case RuleHistory::Change::Kind::Appended: {
        const std::size_t size = lists_[id].size();
        std::vector<std::size_t> rows;
        // The min keeps the unsigned subtraction from wrapping. With five entries and a count of
        // 2, rows 3 and 4 go.
        for (std::size_t row = size - std::min(change.count, size); row < size; ++row)
            rows.push_back(row);
        remove(id, rows);
        break;
    }
    case RuleHistory::Change::Kind::Replaced:
        replace(id, change.entries.front().first, change.entries.front().second);
        break;
    case RuleHistory::Change::Kind::Removed:
        insertRemoved(id, change.entries);
        break;
    case RuleHistory::Change::Kind::Reordered: {
        // The entry that went to row i goes back to the row it came from.
        std::vector<std::size_t> back(change.order.size());
        // Builds the inverse order: {2, 0, 1} turned A B C into C A B, and its inverse {1, 2, 0}
        // gives A B C again.
        for (std::size_t i = 0; i < change.order.size(); ++i)
            back[change.order[i]] = i;
        reorder(id, back);
        break;
    }
    }
}

std::vector<RuleListId> RuleBook::undo()
{
    const std::vector<RuleHistory::Change> step = history_.takeLastStep();
    std::vector<RuleListId> changedLists;
    // What taking back changes is no new step of the history.
    struct Undoing {
        bool& flag;
        explicit Undoing(bool& f) : flag(f) { flag = true; }
        // Runs on an exception too, so a throwing handler cannot leave recording switched off.
        ~Undoing() { flag = false; }
    } undoing(undoing_);
    for (const RuleHistory::Change& change : step) {
        takeBack(change);
        if (std::find(changedLists.begin(), changedLists.end(), change.list) == changedLists.end())
            changedLists.push_back(change.list);
    }
    historyChanged();
    return changedLists;
}

void RuleBook::record(RuleHistory::Change change)
{
    if (!undoing_)
        history_.record(std::move(change));
}

void RuleBook::historyChanged()
{
    if (historyHandler_)
        historyHandler_();
}

void RuleBook::write(RuleListId id)
{
    // Cleared first because the steps below may throw.
    unwritten_[index(id)] = false;
    if (!wasReadAtStart(id))
        throw RuleListNotReadAtStart(filePath(id));
    // Checked again here, as the notice of another program's write may still be on its way.
    if (reloadIfChanged(id))
        throw RuleFileChangedOnDisk(filePath(id));
    const std::string image = encodeRuleRecords(lists_[id]);
    replaceFileAtomically(filePath(id), image, kUserOnlyFile);
    // Reached only once the file is replaced; after a failed write the old image still stands for
    // comparison.
    onDisk_[index(id)] = imageOf(image);
    readStamp_[index(id)].reset();
}

void RuleBook::changed(RuleListId id)
{
    // Set before the handler runs, as the handler may call write(), which clears it; set
    // afterwards, it would mark a list just written.
    unwritten_[index(id)] = true;
    if (changeHandler_)
        changeHandler_(id);
    historyChanged();
}

} // namespace quellix
