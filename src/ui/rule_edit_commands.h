#pragma once

#include "rules/rule_lists.h"

#include <QObject>

#include <string>

namespace quellix::ui {

class AddDialog;
class AddFilterDialog;
class EditDialog;
class EntryListView;
class MainWindow;

// The user's own editing of the four rule lists: each list's popup "Add", "Edit" and
// "Delete", a double click on a list (its "Edit"), the keys pressed in a list, entries
// dropped onto it, a double click in a harvest pane, and the toolbar's "Add".
//
// "Add" stores the typed text lower-cased (ASCII only) and refuses a text that an entry of
// the list already holds byte for byte; a harvest pane's double click refuses one that an
// entry equals with ASCII case ignored. The popup commands and the keys rewrite the list's
// file themselves; drops, harvest double clicks and the toolbar "Add" save what changed as
// the window does whenever a list changes while it shows. Either way a command writes its
// list once: a failed save is told in one box and ends the command.
class RuleEditCommands : public QObject {
    Q_OBJECT

public:
    RuleEditCommands(MainWindow& window, AddDialog& addDialog, EditDialog& editDialog,
                     AddFilterDialog& addFilterDialog, QObject* parent = nullptr);

    // Popup "Add" (`Addcustom1Click`, `Add1Click`, `Add2Click`, `Add3Click`).
    void addEntries(RuleListId id);
    // Popup "Edit" and a double click on the list (`Edit1Click` to `Edit4Click`): the selected
    // entries one after another; then none is selected and the file is rewritten.
    void editSelected(RuleListId id);
    // Popup "Delete" (`Delete1Click` to `Delete4Click`).
    void deleteSelected(RuleListId id);
    // A key pressed in the list (`spam_lvKeyDown` and its twins): Delete removes the selected
    // entries; any key rewrites the file.
    void keyDown(RuleListId id, int key);
    // Entries dropped onto the list (`spam_lvDragDrop` and its twins): copies, appended.
    void dragDrop(RuleListId id, const RuleList& entries);
    // Double clicks in the harvest panes: the titles pane adds to the spam list, the senders
    // pane to the friends list.
    void lvDblClick();
    void sender_lvDblClick();
    // The toolbar "Add": into the list chosen in the dialog.
    void ToolButton4Click();

private:
    // Calls the list's writer; false, after the error box, when the write failed.
    bool write(RuleListId id);
    void addFirstSelected(EntryListView& pane, RuleListId id);
    void showDuplicate(RuleListId id, const std::string& text);

    MainWindow& window_;
    AddDialog& addDialog_;
    EditDialog& editDialog_;
    AddFilterDialog& addFilterDialog_;
};

} // namespace quellix::ui
