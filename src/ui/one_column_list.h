// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QTreeView;

namespace quellix::ui {

// What the rule lists and the panes have in common: one column whose header can be clicked (to
// sort once), several rows selectable, nothing edited in place, rows dragged out as copies,
// and no sorting of its own.
void setUpOneColumnList(QTreeView& view);

// The column is `margin` pixels narrower than the view is wide, whatever its size.
void fitColumnToView(QTreeView& view, int viewWidth, int margin);

} // namespace quellix::ui
