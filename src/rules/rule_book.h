// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/rule_lists.h"

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quellix {

class RuleListObserver;

// Refuses to write a list whose file was not read whole at start.
class RuleListNotReadAtStart : public std::runtime_error {
public:
    explicit RuleListNotReadAtStart(std::string path);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The four rule lists of a run and their files in one folder.
//
// A list whose file could not be read whole at start holds less than its file (or nothing), so
// writing it would lose the rest: it is never written in that run. Every change of a list's
// content (not a selection, which lives in its view) marks the list unwritten until it is
// written, and is reported once per call to the change handler, which decides when to write.
class RuleBook {
public:
    // `folder` ends with a separator.
    explicit RuleBook(std::string folder);

    // Reads the four files in order into empty lists. At the first file that cannot be read,
    // the entries read before the fault stay in its list, the lists after it stay empty and
    // unread, and the IoError is thrown on.
    void load();

    const RuleLists& lists() const { return lists_; }
    const RuleList& operator[](RuleListId id) const { return lists_[id]; }
    std::string filePath(RuleListId id) const;
    bool wasReadAtStart(RuleListId id) const { return readAtStart_[index(id)]; }
    // The first list whose file was not read whole at start, if any.
    std::optional<RuleListId> listNotReadAtStart() const;
    // The content changed since the list was loaded or last written.
    bool isUnwritten(RuleListId id) const { return unwritten_[index(id)]; }

    void append(RuleListId id, const RuleList& entries);
    // No change, and no report, when `entry` is what the row holds already.
    void replace(RuleListId id, std::size_t row, const RuleEntry& entry);
    // Removes the rows, from the last to the first; rows out of range are passed over.
    void remove(RuleListId id, std::vector<std::size_t> rows);
    // Puts the entries in a new order: `order[i]` is the row of the entry that goes to row i,
    // each row once. The order they have already changes nothing.
    void reorder(RuleListId id, const std::vector<std::size_t>& order);

    // Rewrites the list's file. Throws RuleListNotReadAtStart for a list whose file was not
    // read at start, IoError when the write fails; either way the list counts as written, so
    // that one failure is told once.
    void write(RuleListId id);

    void setObserver(RuleListId id, RuleListObserver* observer) { observers_[index(id)] = observer; }
    void setChangeHandler(std::function<void(RuleListId)> handler) { changeHandler_ = std::move(handler); }

private:
    static std::size_t index(RuleListId id) { return static_cast<std::size_t>(id); }
    void appendLoaded(RuleListId id, const RuleList& entries);
    void changed(RuleListId id);

    std::string folder_;
    RuleLists lists_;
    std::array<bool, 4> readAtStart_{};
    std::array<bool, 4> unwritten_{};
    std::array<RuleListObserver*, 4> observers_{};
    std::function<void(RuleListId)> changeHandler_;
};

} // namespace quellix
