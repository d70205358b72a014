// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quellix::mailpage {

// One message row of a page read through a site layout, in the form the classic scanners give
// a title and a sender, so that the same rules match and the same log lines are written: the
// element's whole text with "&", "<", ">" and the no-break space written "&amp;", "&lt;",
// "&gt;" and "&nbsp;", the title lower-cased for A-Z only.
struct LayoutRow {
    std::string identity; // the row's identity attribute as the page has it; empty when none
    std::string title;
    std::string sender;
    std::string senderAddress; // the attribute's value as the page has it; empty when none shown

    friend bool operator==(const LayoutRow&, const LayoutRow&) = default;
};

} // namespace quellix::mailpage
