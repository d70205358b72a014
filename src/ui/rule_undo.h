// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace quellix::ui {

class MainWindow;

// Edit > Undo: takes back the last change of the rule lists, as many as the run has made,
// one command's changes at a time (an Add with "Repeat", an Edit of several entries, a
// Delete, a drop, a sort, a ticked box), and rewrites each list it changed as a list command
// does. Disabled while there is nothing to take back.
//
// A list read again because its file changed on disk cannot be taken back, nor can the
// changes before it: undoing them would write over what another program wrote. The reload
// empties that list's history; the other lists keep theirs.
class RuleUndo : public QObject {
    Q_OBJECT

public:
    explicit RuleUndo(MainWindow& window);
    ~RuleUndo() override;
    RuleUndo(const RuleUndo&) = delete;
    RuleUndo& operator=(const RuleUndo&) = delete;

    void undo();

private:
    void updateAction();

    MainWindow& window_;
};

} // namespace quellix::ui
