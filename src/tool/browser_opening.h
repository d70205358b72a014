// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quellix::tool {

// Opens `address` in the desktop's browser through xdg-open, found on PATH and started
// without a shell, with its input and output on /dev/null so that nothing it says mixes into
// the tool's own. It is not waited for: the browser it starts may run on after the tool.
// Gives why it could not be started, or an empty text.
std::string openInBrowser(const std::string& address);

} // namespace quellix::tool
