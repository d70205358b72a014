#include "ui/rule_edit_commands.h"

#include "platform/io_error.h"
#include "text/ascii_case.h"
#include "ui/add_dialog.h"
#include "ui/add_filter_dialog.h"
#include "ui/edit_dialog.h"
#include "ui/entry_list_view.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"

#include <QAction>
#include <QToolButton>

#include <algorithm>

namespace quellix::ui {
namespace {

struct ListCommands {
    RuleListId id;
    const char* addCaption;
    const char* duplicatePrefix;
    void (MainWindow::*writer)();
};

const ListCommands kLists[] = {
    {RuleListId::Spam, "Add spam title.", "Title ", &MainWindow::update_spam},
    {RuleListId::NotSpam, "Add not spam title.", "Title ", &MainWindow::update_not_spam},
    {RuleListId::Friends, "Add friend name.", "Name ", &MainWindow::update_friends},
    {RuleListId::NotFriends, "Add not friend name.", "Name ", &MainWindow::update_not_friends},
};

const ListCommands& commandsOf(RuleListId id)
{
    return kLists[static_cast<std::size_t>(id)];
}

bool holdsText(const EntryListView& list, const std::string& text)
{
    const std::vector<std::string> texts = list.captions();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

RuleEditCommands::RuleEditCommands(MainWindow& window, AddDialog& addDialog, EditDialog& editDialog,
                                   AddFilterDialog& addFilterDialog, QObject* parent)
    : QObject(parent), window_(window), addDialog_(addDialog), editDialog_(editDialog),
      addFilterDialog_(addFilterDialog)
{
    for (const RuleListId id : kAllRuleLists) {
        const RuleListActions& actions = window_.actions().ruleLists[static_cast<std::size_t>(id)];
        connect(actions.add, &QAction::triggered, this, [this, id] { addEntries(id); });
        connect(actions.edit, &QAction::triggered, this, [this, id] { editSelected(id); });
        connect(actions.remove, &QAction::triggered, this, [this, id] { deleteSelected(id); });
        EntryListView& view = window_.ruleList(id);
        connect(&view, &EntryListView::listDoubleClicked, this, [this, id] { editSelected(id); });
        connect(&view, &EntryListView::keyPressed, this, [this, id](int key) { keyDown(id, key); });
        connect(&view, &EntryListView::entriesDropped, this,
                [this, id](const RuleList& entries) { dragDrop(id, entries); });
    }
    connect(&window_.titlesPane(), &EntryListView::listDoubleClicked, this, &RuleEditCommands::lvDblClick);
    connect(&window_.sendersPane(), &EntryListView::listDoubleClicked, this,
            &RuleEditCommands::sender_lvDblClick);
    connect(window_.actions().addFilter, &QAction::triggered, this, &RuleEditCommands::ToolButton4Click);
}

bool RuleEditCommands::write(RuleListId id)
{
    try {
        (window_.*commandsOf(id).writer)();
        return true;
    } catch (const IoError& error) {
        showErrorBox(&window_, QString::fromStdString(error.what()));
        return false;
    }
}

void RuleEditCommands::showDuplicate(RuleListId id, const std::string& text)
{
    showNotice(&window_, QString::fromStdString(commandsOf(id).duplicatePrefix + text + " already exist !"));
}

void RuleEditCommands::addEntries(RuleListId id)
{
    const MainWindow::ListCommand command(window_);
    EntryListView& list = window_.ruleList(id);
    addDialog_.setWindowTitle(QString::fromLatin1(commandsOf(id).addCaption));
    for (;;) {
        if (addDialog_.exec() != QDialog::Accepted)
            return;
        // The dialog has lower-cased the text; an entry stored in other case is no duplicate.
        const std::string text = addDialog_.text();
        if (holdsText(list, text)) {
            showDuplicate(id, text);
            continue;
        }
        list.appendEntry({text, addDialog_.exactMatch()});
        if (!write(id))
            return;
        addDialog_.clearField();
        if (!addDialog_.repeat())
            return;
    }
}

void RuleEditCommands::editSelected(RuleListId id)
{
    const MainWindow::ListCommand command(window_);
    EntryListView& list = window_.ruleList(id);
    const int count = list.topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = list.topLevelItem(i);
        if (item == nullptr || !item->isSelected())
            continue;
        const QString shown = item->text(0);
        editDialog_.load(shown, item->checkState(0) == Qt::Checked);
        const int result = editDialog_.exec();
        if (result == EditDialog::Abort)
            break;
        if (result != EditDialog::Ok)
            continue;
        // A text left as it was keeps its bytes, also those of an older copy's code page.
        if (editDialog_.text() != shown)
            EntryListView::setEntryBytes(*item, editDialog_.text().toUtf8().toStdString());
        item->setCheckState(0, editDialog_.exactMatch() ? Qt::Checked : Qt::Unchecked);
    }
    list.clearSelection();
    write(id);
}

void RuleEditCommands::deleteSelected(RuleListId id)
{
    const MainWindow::ListCommand command(window_);
    window_.ruleList(id).removeSelected();
    write(id);
}

void RuleEditCommands::keyDown(RuleListId id, int key)
{
    const MainWindow::ListCommand command(window_);
    if (key == Qt::Key_Delete)
        window_.ruleList(id).removeSelected();
    write(id);
}

void RuleEditCommands::dragDrop(RuleListId id, const RuleList& entries)
{
    const MainWindow::ListCommand command(window_);
    EntryListView& list = window_.ruleList(id);
    for (const RuleEntry& entry : entries)
        list.appendEntry(entry);
    window_.saveChangedLists();
}

void RuleEditCommands::addFirstSelected(EntryListView& pane, RuleListId id)
{
    const RuleList selected = pane.selectedEntries();
    if (selected.empty())
        return;
    const std::string text = text::lowerAscii(selected.front().text);
    EntryListView& list = window_.ruleList(id);
    for (const std::string& known : list.captions()) {
        if (text::equalsIgnoringAsciiCase(known, text))
            return;
    }
    const MainWindow::ListCommand command(window_);
    list.appendEntry({text, true});
    window_.saveChangedLists();
}

void RuleEditCommands::lvDblClick()
{
    addFirstSelected(window_.titlesPane(), RuleListId::Spam);
}

void RuleEditCommands::sender_lvDblClick()
{
    addFirstSelected(window_.sendersPane(), RuleListId::Friends);
}

void RuleEditCommands::ToolButton4Click()
{
    const MainWindow::ListCommand command(window_);
    addFilterDialog_.clearField();
    for (;;) {
        if (addFilterDialog_.exec() != QDialog::Accepted)
            return;
        // The dialog closes with Accepted only once a list is chosen.
        const std::optional<RuleListId> id = addFilterDialog_.chosenList();
        if (!id)
            return;
        EntryListView& list = window_.ruleList(*id);
        const std::string text = addFilterDialog_.text();
        if (holdsText(list, text)) {
            showDuplicate(*id, text);
            continue;
        }
        list.appendEntry({text, addFilterDialog_.exactMatch()});
        if (!window_.saveChangedLists())
            return;
        addFilterDialog_.clearField();
        if (!addFilterDialog_.repeat())
            return;
    }
}

} // namespace quellix::ui
