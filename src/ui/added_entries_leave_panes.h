// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quellix::ui {

class MainWindow;

// An entry added to one of the window's rule lists, whichever way (a double click or a drag
// from a pane, the senders pane's popup, a dialog), leaves the panes of unknown senders and
// titles: a sender or title whose text is that entry's is known now.
void makeAddedEntriesLeavePanes(MainWindow& window);

} // namespace quellix::ui
