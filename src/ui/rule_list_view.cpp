// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/rule_list_view.h"

#include "ui/one_column_list.h"
#include "ui/rule_list_model.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>

namespace quellix::ui {

// Shows a rule list model as a one-column tree view and passes on what the user does in it. Keys
// and double clicks leave as signals. Both drag events ask acceptsDrop, and dropFrom asks it again
// before the model appends anything, so the view itself never changes an entry.
RuleListView::RuleListView(const QString& objectName, RuleListModel& model, int columnMargin, QWidget* parent)
    : QTreeView(parent), model_(model), columnMargin_(columnMargin)
{
    setObjectName(objectName);
    setModel(&model_);
    setUpOneColumnList(*this);
    setItemsExpandable(false);
    // A drop copies, so the source never loses its entries.
    setDragDropMode(QAbstractItemView::DragDrop);
    // Dropped entries go to the end of the list, so a mark between two rows would promise a place
    // they do not get.
    setDropIndicatorShown(false);
}

std::vector<std::size_t> RuleListView::selectedRows() const
{
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(static_cast<std::size_t>(index.row()));
    // The selection model promises no order for its rows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void RuleListView::selectRows(const std::vector<std::size_t>& rows)
{
    // Gathered first so that one call replaces the old selection; with no rows given, that call
    // just clears it.
    QItemSelection selection;
    for (const std::size_t row : rows) {
        const QModelIndex index = model_.index(static_cast<int>(row));
        selection.select(index, index);
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

std::unique_ptr<QMimeData> RuleListView::dragData() const
{
    return std::unique_ptr<QMimeData>(model_.mimeData(selectionModel()->selectedRows()));
}

bool RuleListView::acceptsDrop(const QObject* source, const QMimeData& dragged) const
{
    return qobject_cast<const QAbstractItemView*>(source) != nullptr &&
           model_.canDropMimeData(&dragged, Qt::CopyAction, -1, 0, {});
}

bool RuleListView::dropFrom(const QObject* source, const QMimeData& dragged)
{
    return acceptsDrop(source, dragged) && model_.dropMimeData(&dragged, Qt::CopyAction, -1, 0, {});
}

void RuleListView::keyPressEvent(QKeyEvent* event)
{
    // Sent before the base class can move the selection, so a directly connected slot still finds
    // the entries that were selected when the key went down.
    emit keyPressed(event->key());
    QTreeView::keyPressEvent(event);
}

void RuleListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit listDoubleClicked();
}

void RuleListView::dragEnterEvent(QDragEnterEvent* event)
{
    // Refusing the enter event would keep the move events away, so both give the same answer.
    dragMoveEvent(event);
}

void RuleListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptsDrop(event->source(), *event->mimeData())) {
        event->ignore();
        return;
    }
    // Set outright instead of taking the proposed action, which a modifier key can turn into a
    // move.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void RuleListView::dropEvent(QDropEvent* event)
{
    if (!dropFrom(event->source(), *event->mimeData())) {
        event->ignore();
        return;
    }
    // The source learns this action when the drag ends; a Qt item view told of a move would remove
    // its dragged rows.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void RuleListView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    fitColumnToView(*this, event->size().width(), columnMargin_);
}

} // namespace quellix::ui
