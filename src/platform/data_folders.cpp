// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/data_folders.h"

#include "platform/user_folders.h"

#include <filesystem>

namespace quellix {
namespace {

// The folder as a path without "." or ".." parts nor doubled separators, so that two names of
// one folder compare equal; both names end with the kind, so none keeps a trailing separator.
std::string plainFolderName(const std::string& folder)
{
    return std::filesystem::path(folder).lexically_normal().string();
}

} // namespace

std::vector<std::string> dataFolders(const std::string& shippedFolder, const std::string& kind)
{
    std::vector<std::string> folders{plainFolderName(shippedFolder + kind)};
    const std::string userFolder = plainFolderName(userBaseFolder("XDG_DATA_HOME", ".local/share") + "/quellix/" +
                                                   kind);
    if (userFolder != folders.front())
        folders.push_back(userFolder);
    return folders;
}

} // namespace quellix
