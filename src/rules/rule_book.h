// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/rule_history.h"
#include "rules/rule_lists.h"

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace quellix {

class RuleListObserver;

// A list's write refused by the book, its file left as it is.
class RuleFileRefusal : public std::runtime_error {
public:
    RuleFileRefusal(const std::string& message, std::string path) : std::runtime_error(message), path_(std::move(path))
    {
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Refuses to write a list whose file changed on disk since the book last read or wrote it.
class RuleFileChangedOnDisk : public RuleFileRefusal {
public:
    explicit RuleFileChangedOnDisk(std::string path);
};

// Refuses to write a list whose file was not read whole at start.
class RuleListNotReadAtStart : public RuleFileRefusal {
public:
    explicit RuleListNotReadAtStart(std::string path);
};

// The four rule lists of a run and their files in one folder.
//
// A list whose file could not be read whole at start holds less than its file (or nothing), so
// writing it would lose the rest: it is never written in that run. Every change of a list's
// content (not a selection, which lives in its view) marks the list unwritten until it is
// written, and is reported once per call to the change handler, which decides when to write.
//
// Another program may rewrite a file while the book holds its list (quellix-rules import, an
// editor). The book knows what it last read from each file or wrote to it, so that its own
// writes are never taken for another's, and never writes over another's change: the file
// wins, and the list is read from it again. Something other than a regular file at a list's
// place, or no file at all, is no new content: the list stays, and its next write tells.
//
// Every change of a list's content is recorded, so that undo() can take it back.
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
    // The list's file was read whole at start, and at each reload since.
    bool wasReadAtStart(RuleListId id) const { return readAtStart_[index(id)]; }
    // The first list whose file was not read whole at start or at its last reload, if any.
    std::optional<RuleListId> listNotReadAtStart() const;
    // The list's file was read whole at start but not when it changed on disk later in the run.
    bool wasLostInRun(RuleListId id) const { return lostInRun_[index(id)]; }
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
    // that one failure is told once. A file changed on disk since the book last read or wrote
    // it is not written: the list is reloaded from it (see reloadIfChanged()), and
    // RuleFileChangedOnDisk is thrown unless the reload threw.
    void write(RuleListId id);

    // Reads the list again when its file holds other bytes than the book last read from it or
    // wrote to it; true when it did. The new content is no change of the book's (not reported,
    // not unwritten), and the list's changes leave the history: taking them back would write
    // over what came from the file. A regular file that cannot be read whole is handled as at
    // start: the list keeps the entries read before the fault, is neither written nor read
    // again in this run, and the IoError is thrown on. No file, or something other than a
    // regular file, at the list's place changes nothing; nor does a list not read whole.
    bool reloadIfChanged(RuleListId id);

    // Between these, the changes make one step of the history; they nest.
    void beginStep() { history_.beginStep(); }
    void endStep() { history_.endStep(); }
    bool canUndo() const { return history_.canUndo(); }
    // Takes back the last step of changes, each reported as any change is; the lists it
    // changed, in the order it first changed them. Nothing when there is nothing to undo.
    std::vector<RuleListId> undo();

    void setObserver(RuleListId id, RuleListObserver* observer) { observers_[index(id)] = observer; }
    void setChangeHandler(std::function<void(RuleListId)> handler) { changeHandler_ = std::move(handler); }
    // Told whenever what undo() can take back may have changed.
    void setHistoryHandler(std::function<void()> handler) { historyHandler_ = std::move(handler); }

private:
    static std::size_t index(RuleListId id) { return static_cast<std::size_t>(id); }
    // What a file held, as far as telling one content from another goes.
    struct FileImage {
        std::size_t size;
        std::size_t hash;
        bool operator==(const FileImage&) const = default;
    };
    static FileImage imageOf(std::string_view bytes);
    // A file's identity and times as stat gives them: while they stay, its bytes are those read
    // last, so the folder's frequent notices (the log is written beside the lists at every
    // check) cost a stat each, not a read of four lists.
    struct FileStamp {
        dev_t device;
        ino_t inode;
        off_t size;
        timespec modified;
        timespec changed;
        bool operator==(const FileStamp& other) const;
    };

    void appendLoaded(RuleListId id, const RuleList& entries);
    // The list becomes what its file holds (or what of it was read), with no history.
    void takeFromFile(RuleListId id, RuleList entries);
    void markUnread(RuleListId id);
    void insertRemoved(RuleListId id, const std::vector<std::pair<std::size_t, RuleEntry>>& entries);
    void takeBack(const RuleHistory::Change& change);
    void record(RuleHistory::Change change);
    void changed(RuleListId id);
    void historyChanged();

    std::string folder_;
    RuleLists lists_;
    std::array<bool, 4> readAtStart_{};
    std::array<bool, 4> lostInRun_{};
    std::array<bool, 4> unwritten_{};
    // What each file held when the book last read or wrote it; none after a failed read.
    std::array<std::optional<FileImage>, 4> onDisk_{};
    // The file's stamp as it was just before its bytes were last read; none after the book's
    // own write, so that a change landing just after it is read, not taken for the book's.
    std::array<std::optional<FileStamp>, 4> readStamp_{};
    std::array<RuleListObserver*, 4> observers_{};
    std::function<void(RuleListId)> changeHandler_;
    std::function<void()> historyHandler_;
    RuleHistory history_;
    bool undoing_ = false;
};

} // namespace quellix
