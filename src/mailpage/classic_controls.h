// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mailpage/inbox_layout.h"

#include <string_view>

namespace quellix::mailpage {

// True when the page text names an element by the id of the layout's delete control or of its
// check-mail control (`id=ID`, quoted or not, the attribute's name in any case): the page is
// one of that layout's, even when it shows no message now.
bool hasInboxControls(std::string_view pageText, const InboxLayout& layout = classicLayout());

} // namespace quellix::mailpage
