// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/rule_edit_commands.h"

#include "text/ascii_case.h"
#include "ui/add_dialog.h"
#include "ui/add_filter_dialog.h"
#include "ui/edit_dialog.h"
#include "ui/harvest_pane_view.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/rule_list_model.h"
#include "ui/rule_list_view.h"
#include "ui/sender_address_entries.h"

#include <QAction>
#include <QToolButton>

#include <algorithm>

namespace quellix::ui {
namespace {

// What the commands of one list differ in. Both texts are untranslated source strings; they go
// through tr() where they are used, so their translation context has to stay that of
// RuleEditCommands.
struct ListCommands {
    RuleListId id;
    const char* addCaption;
    const char* duplicatePrefix;
};

// commandsOf takes the numeric value of a RuleListId as the index into this table and does not
// compare `id`, so the rows must stand in the order of the enumerators.
const ListCommands kLists[] = {
    {RuleListId::Spam, QT_TRANSLATE_NOOP("quellix::ui::RuleEditCommands", "Add spam title."),
     QT_TRANSLATE_NOOP("quellix::ui::RuleEditCommands", "Title ")},
    {RuleListId::NotSpam, QT_TRANSLATE_NOOP("quellix::ui::RuleEditCommands", "Add not spam title."),
     QT_TRANSLATE_NOOP("quellix::ui::RuleEditCommands", "Title ")},
    {RuleListId::Friends, QT_TRANSLATE_NOOP("quellix::ui::RuleEditCommands", "Add friend name."),
     QT_TRANSLATE_NOOP("quellix::ui::RuleEditCommands", "Name ")},
    {RuleListId::NotFriends, QT_TRANSLATE_NOOP("quellix::ui::RuleEditCommands", "Add not friend name."),
     QT_TRANSLATE_NOOP("quellix::ui::RuleEditCommands", "Name ")},
};

const ListCommands& commandsOf(RuleListId id)
{
    return kLists[static_cast<std::size_t>(id)];
}

// Compares byte for byte, so a stored "Offer" does not count as holding "offer"; addUnlessKnown is
// the stricter test, which ignores ASCII case.
bool holdsText(const RuleList& list, const std::string& text)
{
    return std::any_of(list.begin(), list.end(), [&text](const RuleEntry& entry) { return entry.text == text; });
}

} // namespace

// Wires the window's actions and views to the commands. The lambdas capture `id` by value because
// each loop variable is gone before a signal arrives, and `this` as context object makes Qt drop
// the connections when this object is destroyed.
RuleEditCommands::RuleEditCommands(MainWindow& window, DialogOnFirstUse<AddDialog> addDialog,
                                   DialogOnFirstUse<EditDialog> editDialog,
                                   DialogOnFirstUse<AddFilterDialog> addFilterDialog, QObject* parent)
    : QObject(parent), window_(window), addDialog_(std::move(addDialog)), editDialog_(std::move(editDialog)),
      addFilterDialog_(std::move(addFilterDialog))
{
    for (const RuleListId id : kAllRuleLists) {
        const RuleListActions& actions = window_.actions().ruleLists[static_cast<std::size_t>(id)];
        connect(actions.add, &QAction::triggered, this, [this, id] { addEntries(id); });
        connect(actions.edit, &QAction::triggered, this, [this, id] { editEntries(id); });
        connect(actions.remove, &QAction::triggered, this, [this, id] { deleteEntries(id); });
        RuleListView& view = window_.ruleList(id);
        connect(&view, &RuleListView::listDoubleClicked, this, [this, id] { editEntries(id); });
        connect(&view, &RuleListView::keyPressed, this, [this, id](int key) { keyPressed(id, key); });
    }
    connect(&window_.titlesPane(), &HarvestPaneView::listDoubleClicked, this, &RuleEditCommands::addSelectedTitle);
    connect(&window_.sendersPane(), &HarvestPaneView::listDoubleClicked, this, &RuleEditCommands::addSelectedSender);
    const SenderPaneActions& senderPane = window_.actions().senderPane;
    connect(senderPane.addressToFriends, &QAction::triggered, this,
            [this] { addSelectedSenderAddress(RuleListId::Friends); });
    connect(senderPane.addressToNotFriends, &QAction::triggered, this,
            [this] { addSelectedSenderAddress(RuleListId::NotFriends); });
    connect(senderPane.domainToFriends, &QAction::triggered, this,
            [this] { addSelectedSenderDomain(RuleListId::Friends); });
    connect(senderPane.domainToNotFriends, &QAction::triggered, this,
            [this] { addSelectedSenderDomain(RuleListId::NotFriends); });
    connect(window_.actions().addFilter, &QAction::triggered, this, &RuleEditCommands::addToChosenList);
}

void RuleEditCommands::showDuplicate(RuleListId id, const std::string& text)
{
    showNotice(&window_,
               tr("%1%2 already exist !").arg(tr(commandsOf(id).duplicatePrefix), QString::fromStdString(text)));
}

void RuleEditCommands::addEntries(RuleListId id)
{
    // Lives until the function returns, through each showing of the dialog. RuleFileWatch puts off
    // its reload while a list command runs.
    const MainWindow::ListCommand command(window_);
    RuleBook& book = window_.ruleBook();
    // One dialog serves all four lists, so its caption and the sender offer are set afresh on each
    // call, before it is shown; otherwise those of the list used last would remain.
    addDialog_->setWindowTitle(tr(commandsOf(id).addCaption));
    addDialog_->offerSenderAddress(id == RuleListId::Friends || id == RuleListId::NotFriends,
                                   window_.sendersPane().firstSelectedAddress());
    // Each pass is one opening of the dialog. A duplicate opens it again whether or not "Repeat"
    // is ticked; after a stored entry only a ticked "Repeat" does. Closing it without "Add" or a
    // failed save ends the command.
    for (;;) {
        if (addDialog_->exec() != QDialog::Accepted)
            return;
        // The dialog has lower-cased the text; an entry stored in other case is no duplicate.
        const std::string text = addDialog_->text();
        if (holdsText(book[id], text)) {
            showDuplicate(id, text);
            continue;
        }
        book.append(id, {{text, addDialog_->exactMatch()}});
        if (!window_.saveRuleList(id))
            return;
        addDialog_->clearField();
        if (!addDialog_->repeat())
            return;
    }
}

void RuleEditCommands::editEntries(RuleListId id)
{
    const MainWindow::ListCommand command(window_);
    RuleBook& book = window_.ruleBook();
    RuleListView& view = window_.ruleList(id);
    // A copy of the row numbers, so the loop does not depend on what happens to the view's
    // selection while the dialogs run.
    const std::vector<std::size_t> selected = view.selectedRows();
    for (const std::size_t row : selected) {
        // The row numbers date from before the first dialog; one that now lies past the end of the
        // list is passed over, not read.
        if (row >= book[id].size())
            continue;
        const RuleEntry& entry = book[id][row];
        // The text as the model displays it, which may differ from the stored bytes. It is both
        // what the dialog starts with and what its result is compared with to tell whether the
        // user changed anything.
        const QString shown = view.ruleModel().index(static_cast<int>(row)).data().toString();
        editDialog_->load(shown, entry.exact);
        const int result = editDialog_->exec();
        // Leaves the remaining entries alone but undoes nothing. With rows 2, 5 and 7 selected, Ok
        // on 2 and Abort on 5 keep the change to 2, leave 5 and 7 as they were, and still reach
        // the save below.
        if (result == EditDialog::Abort)
            break;
        if (result != EditDialog::Ok)
            continue;
        // A text left as it was keeps its bytes, also those of an older copy's code page.
        const std::string text = editDialog_->text() == shown ? book[id][row].text
                                                              : editDialog_->text().toUtf8().toStdString();
        // Unlike addEntries, this makes no duplicate test, so an edit may give an entry a text
        // that another one already has.
        book.replace(id, row, {text, editDialog_->exactMatch()});
    }
    view.clearSelection();
    window_.saveRuleList(id);
}

void RuleEditCommands::deleteEntries(RuleListId id)
{
    const MainWindow::ListCommand command(window_);
    // The rows go over in one call because they are numbers in the list as it is now; removing
    // them one by one from here would shift those that follow.
    window_.ruleBook().remove(id, window_.ruleList(id).selectedRows());
    window_.saveRuleList(id);
}

void RuleEditCommands::keyPressed(RuleListId id, int key)
{
    const MainWindow::ListCommand command(window_);
    if (key == Qt::Key_Delete)
        window_.ruleBook().remove(id, window_.ruleList(id).selectedRows());
    window_.saveRuleList(id);
}

// Takes only the first of the selected entries, however many there are, and does nothing without a
// selection. The text is lower-cased here because addUnlessKnown stores what it is given
// unchanged.
void RuleEditCommands::addFirstSelected(HarvestPaneView& pane, RuleListId id)
{
    const RuleList selected = pane.selectedEntries();
    if (selected.empty())
        return;
    addUnlessKnown(id, text::lowerAscii(selected.front().text));
}

// Adds without asking: a refused text brings no message, unlike the dialogs' showDuplicate. A
// stored "Bob Smith" refuses "bob smith" but not "bob", since whole texts are compared.
void RuleEditCommands::addUnlessKnown(RuleListId id, const std::string& text)
{
    // Dropped here for all callers, which pass on their text without testing it for being empty.
    if (text.empty())
        return;
    RuleBook& book = window_.ruleBook();
    for (const RuleEntry& known : book[id]) {
        if (text::equalsIgnoringAsciiCase(known.text, text))
            return;
    }
    // Begun only after the refusals, so a click that adds nothing neither counts as a list command
    // nor saves.
    const MainWindow::ListCommand command(window_);
    // There is no dialog to ask for the match kind, so the entry is stored as an exact match.
    book.append(id, {{text, true}});
    window_.saveChangedLists();
}

void RuleEditCommands::addSelectedTitle()
{
    addFirstSelected(window_.titlesPane(), RuleListId::Spam);
}

void RuleEditCommands::addSelectedSender()
{
    addFirstSelected(window_.sendersPane(), RuleListId::Friends);
}

void RuleEditCommands::addSelectedSenderAddress(RuleListId id)
{
    addUnlessKnown(id, senderAddressEntry(window_.sendersPane().firstSelectedAddress()));
}

void RuleEditCommands::addSelectedSenderDomain(RuleListId id)
{
    addUnlessKnown(id, senderDomainEntry(window_.sendersPane().firstSelectedAddress()));
}

void RuleEditCommands::addToChosenList()
{
    const MainWindow::ListCommand command(window_);
    RuleBook& book = window_.ruleBook();
    addFilterDialog_->clearField();
    // Offered in every case, unlike in addEntries, because the list is not known until the dialog
    // closes.
    addFilterDialog_->offerSenderAddress(true, window_.sendersPane().firstSelectedAddress());
    for (;;) {
        if (addFilterDialog_->exec() != QDialog::Accepted)
            return;
        // The dialog closes with Accepted only once a list is chosen.
        const std::optional<RuleListId> id = addFilterDialog_->chosenList();
        if (!id)
            return;
        const std::string text = addFilterDialog_->text();
        // The list is read from the dialog anew in each pass, so with "Repeat" ticked successive
        // entries may go to different lists, and each is tested against its own.
        if (holdsText(book[*id], text)) {
            showDuplicate(*id, text);
            continue;
        }
        book.append(*id, {{text, addFilterDialog_->exactMatch()}});
        if (!window_.saveChangedLists())
            return;
        addFilterDialog_->clearField();
        if (!addFilterDialog_->repeat())
            return;
    }
}

} // namespace quellix::ui
