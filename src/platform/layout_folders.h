// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace quellix {

// The folders layout files are read from, in the order the catalog takes them, the user's last
// so that their files replace shipped ones of the same name: `shippedFolder` (the start page's
// folder, ending with '/') + "layouts", then $XDG_DATA_HOME/quellix/layouts
// (~/.local/share/quellix/layouts when unset or not a full path). A program folder installed
// into the user's data folder holds both in one: it is named once. Neither is made.
std::vector<std::string> layoutFolders(const std::string& shippedFolder);

} // namespace quellix
