// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/layout_folders.h"

#include "platform/user_folders.h"

#include <filesystem>

namespace quellix {
namespace {

// The folder as a path without "." or ".." parts nor doubled separators, so that two names of
// one folder compare equal; both names end with "layouts", so none keeps a trailing separator.
std::string plainFolderName(const std::string& folder)
{
    return std::filesystem::path(folder).lexically_normal().string();
}

} // namespace

std::vector<std::string> layoutFolders(const std::string& shippedFolder)
{
    std::vector<std::string> folders{plainFolderName(shippedFolder + "layouts")};
    const std::string userFolder = plainFolderName(userBaseFolder("XDG_DATA_HOME", ".local/share") + "/quellix/layouts");
    if (userFolder != folders.front())
        folders.push_back(userFolder);
    return folders;
}

} // namespace quellix
