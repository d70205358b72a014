// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mailpage/site_layout.h"

#include <optional>
#include <string>

namespace quellix::mailpage {

// The first problem with a layout's selectors, named by the layout file's key (such as
// "\"title\": unsupported selector ':hover' in \"a:hover\""): one outside the subset both
// readers of pages understand, or malformed, or missing where a check cannot do without it
// (the inbox's, the list's, the rows', the title's, the sender's, the select target's, the
// selected row's and the delete control's). nullopt when every one is fine.
std::optional<std::string> selectorProblem(const SiteLayout& layout);

} // namespace quellix::mailpage
