// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/program_folders.h"

#include "platform/file_io.h"
#include "platform/io_error.h"
#include "platform/user_folders.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace quellix {
namespace {

constexpr const char* kStartPage = "index.html";

std::string withSeparator(std::string folder)
{
    if (!folder.ends_with('/'))
        folder += '/';
    return folder;
}

// The folder QUELLIX_USER_FOLDER names, when it is a full path (scripts/run keeps the user's
// files out of the build folder with it).
std::optional<std::string> chosenUserFolder()
{
    if (const char* chosen = std::getenv("QUELLIX_USER_FOLDER"); chosen != nullptr && chosen[0] == '/')
        return withSeparator(chosen);
    return std::nullopt;
}

} // namespace

FolderWriters folderWriters(const std::string& folder)
{
    if (::access(folder.c_str(), W_OK) != 0)
        return FolderWriters::NotTheUser;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return FolderWriters::UserAndOthers;
    return FolderWriters::UserAlone;
}

ProgramFolders decideProgramFolders(const std::string& executableFolder, FolderWriters executableFolderWriters,
                                    const std::string& installedDataFolder)
{
    const bool installedTree = !fileExists(executableFolder + kStartPage) &&
                               fileExists(installedDataFolder + kStartPage);
    ProgramFolders folders;
    folders.shippedFolder = installedTree ? installedDataFolder : executableFolder;
    if (const auto chosen = chosenUserFolder()) {
        folders.userFolder = *chosen;
    } else if (!installedTree && executableFolderWriters == FolderWriters::UserAlone) {
        folders.userFolder = executableFolder;
    } else {
        folders.userFolder = userBaseFolder("XDG_DATA_HOME", ".local/share") + "/quellix/";
        folders.programFolderShared = !installedTree && executableFolderWriters == FolderWriters::UserAndOthers;
    }
    return folders;
}

ProgramFolders decideProgramFolders(const std::string& executableFolder)
{
    // Where this build installs the share folder, seen from where it installs the executable.
    const std::string installedDataFolder = withSeparator(
        std::filesystem::path(executableFolder + QUELLIX_INSTALLED_DATA_FROM_BIN).lexically_normal().string());
    return decideProgramFolders(executableFolder, folderWriters(executableFolder), installedDataFolder);
}

ProgramFolders findProgramFolders(const std::string& executableFolder)
{
    ProgramFolders folders = decideProgramFolders(executableFolder);
    if (folders.userFolder != executableFolder) {
        try {
            createPrivateFolders(folders.userFolder);
        } catch (const IoError&) {
            // Nothing is lost: the first rule file or log line written there fails in its
            // turn, and that failure reaches the user in the error box.
        }
    }
    return folders;
}

} // namespace quellix
