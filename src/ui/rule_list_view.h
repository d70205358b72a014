// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTreeView>

#include <cstddef>
#include <memory>
#include <vector>

class QMimeData;

namespace quellix::ui {

class RuleListModel;

// A rule list of the main window (`spam_lv`, `ListView1`, `ListView2`, `ListView3`): one
// column with its caption, a check box per entry for its exact-match flag, several entries
// selectable, no editing in place, entries dragged out as copies. It takes a drop that comes
// from a list view of the program, itself included; keys and double clicks are reported for
// the commands of the list to answer.
class RuleListView : public QTreeView {
    Q_OBJECT

public:
    // `columnMargin`: the column is this much narrower than the view, whatever its size.
    RuleListView(const QString& objectName, RuleListModel& model, int columnMargin, QWidget* parent = nullptr);

    RuleListModel& ruleModel() const { return model_; }
    // The selected rows in list order.
    std::vector<std::size_t> selectedRows() const;
    void selectRows(const std::vector<std::size_t>& rows);
    // What a drag from this view carries: its selected entries.
    std::unique_ptr<QMimeData> dragData() const;
    // Entries dragged from any list view of the program; nothing else.
    bool acceptsDrop(const QObject* source, const QMimeData& dragged) const;
    // Takes a drop from `source`: appends its entries when acceptsDrop allows it. False when
    // the drop is refused.
    bool dropFrom(const QObject* source, const QMimeData& dragged);

signals:
    // A key was pressed while the view has the focus, before the view moves or selects.
    void keyPressed(int key);
    // A double click with the left button anywhere in the view, on an entry or not.
    void listDoubleClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    RuleListModel& model_;
    int columnMargin_;
};

} // namespace quellix::ui
