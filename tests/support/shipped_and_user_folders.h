// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/temp_folder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quellix::test {

// A shipped folder and a user's for data files, made in `root`, in the order the program
// passes them to a catalog.
inline std::vector<std::string> shippedAndUserFolders(const TempFolder& root)
{
    const std::vector<std::string> folders{root.file("shipped"), root.file("user")};
    for (const std::string& folder : folders)
        std::filesystem::create_directory(folder);
    return folders;
}

} // namespace quellix::test
