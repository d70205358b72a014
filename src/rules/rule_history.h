// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/rule_lists.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace quellix {

// What the changes of a run did to the rule lists, so that Undo can take them back, the last
// step first. A step is one command of the user's (all its changes together), or one change
// made outside any command. Each change keeps only what taking it back needs, not a copy of
// the list.
class RuleHistory {
public:
    struct Change {
        enum class Kind { Appended, Replaced, Removed, Reordered };
        RuleListId list;
        Kind kind;
        // Appended: how many entries went to the end.
        std::size_t count = 0;
        // Replaced: the row and the entry it held before. Removed: each removed row as it was
        // numbered before the removal, in ascending order, with its entry.
        std::vector<std::pair<std::size_t, RuleEntry>> entries = {};
        // Reordered: the order given, `order[i]` the row that went to row i.
        std::vector<std::size_t> order = {};
    };

    // Between these, the changes recorded make one step; they nest.
    void beginStep();
    void endStep();

    void record(Change change);
    bool canUndo() const;
    // The changes of the last step, the last change first; they leave the history.
    std::vector<Change> takeLastStep();
    // Drops every change of the list: its content came from elsewhere (its file, changed on
    // disk), so none of them can be taken back any more without losing what came.
    void forget(RuleListId list);

private:
    std::vector<std::vector<Change>> steps_;
    int openSteps_ = 0;
    // The last step is the open one, and takes the changes recorded until it ends.
    bool lastStepOpen_ = false;
};

} // namespace quellix
