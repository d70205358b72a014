// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/unknown_rows.h"

#include "text/ascii_case.h"
#include "ui/harvest_pane_view.h"

#include <algorithm>
#include <vector>

namespace quellix::ui {

void appendUnknownRow(HarvestPaneView& senders, HarvestPaneView& titles, const std::string& sender,
                      const std::string& title, const std::string& senderAddress)
{
    const std::vector<std::string> shownSenders = senders.captions();
    const std::vector<std::string> shownTitles = titles.captions();
    for (std::size_t row = 0; row < std::min(shownSenders.size(), shownTitles.size()); ++row) {
        if (text::equalsIgnoringAsciiCase(shownSenders[row], sender) &&
            text::equalsIgnoringAsciiCase(shownTitles[row], title)) {
            // The sender a page named without an address gets the one its mailbox showed.
            senders.giveAddress(static_cast<int>(row), senderAddress);
            return;
        }
    }
    senders.appendCaption(sender, senderAddress);
    titles.appendCaption(title);
}

void removeKnownRows(HarvestPaneView& senders, HarvestPaneView& titles, const std::string& entry)
{
    const std::vector<std::string> shownSenders = senders.captions();
    const std::vector<std::string> shownTitles = titles.captions();
    // From the last row, so that the rows still to look at keep their numbers. A pane may
    // hold more rows than the other (the contacts fill the senders pane alone).
    for (std::size_t row = std::max(shownSenders.size(), shownTitles.size()); row-- > 0;) {
        const bool known = (row < shownSenders.size() && text::equalsIgnoringAsciiCase(shownSenders[row], entry)) ||
                           (row < shownTitles.size() && text::equalsIgnoringAsciiCase(shownTitles[row], entry));
        if (!known)
            continue;
        if (row < shownSenders.size())
            senders.removeRow(static_cast<int>(row));
        if (row < shownTitles.size())
            titles.removeRow(static_cast<int>(row));
    }
}

} // namespace quellix::ui
