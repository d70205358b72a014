// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace quellix {

// The folders one kind of data file (`kind`: "layouts", "providers") is read from, in the
// order its catalog takes them, the user's last so that their files replace shipped ones:
// `shippedFolder` (the start page's folder, ending with '/') + kind, then
// $XDG_DATA_HOME/quellix/<kind> (~/.local/share/quellix/<kind> when unset or not a full
// path). A program folder installed into the user's data folder holds both in one: it is
// named once. Neither is made.
std::vector<std::string> dataFolders(const std::string& shippedFolder, const std::string& kind);

} // namespace quellix
