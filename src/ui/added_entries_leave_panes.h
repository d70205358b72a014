// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quellix::ui {

class MainWindow;

// An entry added to one of the window's rule lists, whichever way (a double click or a drag
// from a pane, the senders pane's popup, a dialog), takes the rows of the panes of unknown
// senders and titles whose sender or title is that entry's text with it: their messages are
// known now.
void makeAddedEntriesLeavePanes(MainWindow& window);

} // namespace quellix::ui
