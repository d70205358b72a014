// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quellix::mailpage {

// The message titles as "Get info" lists them, in page order: one per anchor ("<A", upper-case
// A only, up to "</A>") that names a message, with the page's letter case. An anchor names a
// message when "id" (any case), one further character and "folderviewmsg" (exact) stand in
// it; unlike extractTitles, an anchor holding that more than once still gives one title. The
// title is the anchor's text after its last tag, less one trailing blank. What it returns is
// bounded by the page's size as for the scanners in page_scanners.h.
std::vector<std::string> extractShownTitles(std::string_view page);

} // namespace quellix::mailpage
