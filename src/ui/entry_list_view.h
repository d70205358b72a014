#pragma once

#include "rules/rule_entry.h"

#include <QTreeWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace quellix::ui {

// A one-column report list of the main window: a rule list (with check boxes, the exact-match
// flags) or a harvest pane (without). Several items can be selected, captions are not edited
// in place, and items can be dragged. Each item keeps its entry's bytes as loaded or typed;
// its caption shows them as text.
//
// A drag carries copies of the selected entries; a rule list takes a drop that comes from a
// list view of the program and hands the entries on (entriesDropped), a harvest pane takes
// none. Keys and double clicks are reported for the commands of the lists to answer.
class EntryListView : public QTreeWidget {
    Q_OBJECT

public:
    enum class Kind { RuleList, HarvestPane };

    // `columnMargin`: the column is this much narrower than the view, whatever its size.
    EntryListView(const QString& objectName, const QString& columnCaption, Kind kind,
                  int columnMargin, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }

    RuleList entries() const;
    std::vector<std::string> captions() const;
    void appendEntry(const RuleEntry& entry);
    void appendCaption(const std::string& bytes);
    // Removes the selected items, from the last to the first.
    void removeSelected();

    // The selected items in list order with their flags; a harvest pane's items have no
    // check box and count as exact.
    RuleList selectedEntries() const;
    // What a drag from this view carries: its selected entries.
    std::unique_ptr<QMimeData> dragData() const;
    // The entries a drag of the program carries; none for other data.
    static std::optional<RuleList> draggedEntries(const QMimeData& dragged);
    // A rule list takes entries dragged from any list view of the program, itself included;
    // a harvest pane takes no drop, and nothing else is taken.
    bool acceptsDrop(const QObject* source, const QMimeData& dragged) const;
    // Takes a drop from `source`: emits entriesDropped when acceptsDrop allows it. False when
    // the drop is refused.
    bool dropFrom(const QObject* source, const QMimeData& dragged);

    static std::string entryBytes(const QTreeWidgetItem& item);
    static void setEntryBytes(QTreeWidgetItem& item, const std::string& bytes);

    // Sorts the items once by their captions, the user's locale deciding, keeping items with
    // equal captions in their order; items added later go to the end again.
    void sortOnce();

signals:
    // An item was added, its caption or check box changed, or the selection or the current
    // item moved: what a rule list answers by rewriting its file.
    void itemsChanged();
    // A key was pressed while the view has the focus, before the view moves or selects.
    void keyPressed(int key);
    // A double click with the left button anywhere in the view, on an item or not.
    void listDoubleClicked();
    // Entries dropped onto this rule list, in the order they were in their source.
    void entriesDropped(const RuleList& entries);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    Qt::DropActions supportedDropActions() const override;

private:
    Kind kind_;
    int columnMargin_;
};

} // namespace quellix::ui
