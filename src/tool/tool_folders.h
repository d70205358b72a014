// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace quellix::tool {

// The folder of this process's executable, ending with '/'; "./" should the tool not learn
// its own path.
std::string toolExecutableFolder();

// The folders the program reads data files of `kind` ("layouts", "providers") from, for the
// tool's executable: the shipped ones beside its start page, then the user's.
std::vector<std::string> toolDataFolders(const std::string& kind);

} // namespace quellix::tool
