// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/rule_lists.h"
#include "ui/add_dialog.h"
#include "ui/add_filter_dialog.h"
#include "ui/dialog_on_first_use.h"
#include "ui/edit_dialog.h"

#include <QObject>

#include <string>

namespace quellix::ui {

class HarvestPaneView;
class MainWindow;

// The user's own editing of the four rule lists: each list's popup "Add", "Edit" and
// "Delete", a double click on a list (its "Edit"), the keys pressed in a list, entries
// dropped onto it, a double click in a harvest pane, the senders pane's popup, and the
// toolbar's "Add".
//
// "Add" stores the typed text lower-cased (ASCII only) and refuses a text that an entry of
// the list already holds byte for byte; a harvest pane's double click refuses one that an
// entry equals with ASCII case ignored. The popup commands and the keys rewrite the list's
// file themselves; harvest double clicks and the toolbar "Add" save what changed as the
// window does whenever a list's content changes while it shows. Either way a command writes
// its list once: a failed save is told in one box and ends the command. A drop is the rule
// list model's own: one change of the list, saved as any other.
class RuleEditCommands : public QObject {
    Q_OBJECT

public:
    RuleEditCommands(MainWindow& window, DialogOnFirstUse<AddDialog> addDialog, DialogOnFirstUse<EditDialog> editDialog,
                     DialogOnFirstUse<AddFilterDialog> addFilterDialog, QObject* parent = nullptr);

    // Popup "Add": typed entries, one after another while "Repeat" is ticked.
    void addEntries(RuleListId id);
    // Popup "Edit" and a double click on the list: the selected entries one after another;
    // then none is selected and the file is rewritten.
    void editEntries(RuleListId id);
    // Popup "Delete": the selected entries go, and the file is rewritten.
    void deleteEntries(RuleListId id);
    // A key pressed in the list: Delete removes the selected entries; any key rewrites the
    // file.
    void keyPressed(RuleListId id, int key);
    // Double clicks in the harvest panes: the titles pane adds to the spam list, the senders
    // pane to the friends list.
    void addSelectedTitle();
    void addSelectedSender();
    // The senders pane's popup: the first selected sender's mail address, or its domain as
    // "@example.org", into a sender list; refused as a double click refuses a known entry, and
    // nothing where the sender has no address.
    void addSelectedSenderAddress(RuleListId id);
    void addSelectedSenderDomain(RuleListId id);
    // The toolbar "Add": into the list chosen in the dialog.
    void addToChosenList();

private:
    void addFirstSelected(HarvestPaneView& pane, RuleListId id);
    void addUnlessKnown(RuleListId id, const std::string& text);
    void showDuplicate(RuleListId id, const std::string& text);

    MainWindow& window_;
    DialogOnFirstUse<AddDialog> addDialog_;
    DialogOnFirstUse<EditDialog> editDialog_;
    DialogOnFirstUse<AddFilterDialog> addFilterDialog_;
};

} // namespace quellix::ui
