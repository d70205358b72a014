// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quellix::ui {

class HarvestPaneView;

// The panes of unknown senders and titles hold one message per row: row j of the senders pane
// and row j of the titles pane are its sender and its title.

// Adds the message as a row of both panes unless a row shows its sender and title already
// (in any ASCII case, as the rules compare them), whichever source put that row there; a
// sender shown without an address then takes `senderAddress`.
void appendUnknownRow(HarvestPaneView& senders, HarvestPaneView& titles, const std::string& sender,
                      const std::string& title, const std::string& senderAddress);

// A rule list holds `entry` now: every row whose sender or title is that text (in any ASCII
// case) is known and leaves both panes.
void removeKnownRows(HarvestPaneView& senders, HarvestPaneView& titles, const std::string& entry);

} // namespace quellix::ui
