// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/one_column_list.h"

#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace quellix::ui {

// Gives a tree view the settings of a plain one-column list and sizes that column; stretching of
// the last section is off because it would override the width fitColumnToView sets.
void setUpOneColumnList(QTreeView& view)
{
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setDragEnabled(true);
    view.setDefaultDropAction(Qt::CopyAction);
    view.setSortingEnabled(false);
    view.header()->setSectionsClickable(true);
    view.header()->setStretchLastSection(false);
}

void fitColumnToView(QTreeView& view, int viewWidth, int margin)
{
    // Never negative: a view 10 wide with a margin of 24 gives 0.
    view.setColumnWidth(0, std::max(0, viewWidth - margin));
}

} // namespace quellix::ui
