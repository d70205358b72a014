// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/user_folders.h"

#include "platform/file_io.h"
#include "platform/io_error.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quellix {

// Finds the user's folders from the environment and creates folders on request. userBaseFolder()
// falls back on homeFolder() when its variable holds no absolute path, and createPrivateFolders()
// makes a path from the top down. Nothing is cached, so a changed environment shows in the next
// call.
std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr)
        return user->pw_dir;
    return {};
}

std::string userBaseFolder(const char* variable, std::string_view underHome)
{
    std::string folder;
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/')
        folder = value;
    else
        folder = homeFolder() + "/" + std::string(underHome);
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

void createPrivateFolders(const std::string& folder)
{
    if (folder.empty() || fileExists(folder))
        return;
    // The search starts at 1 to pass over the root slash: for "/a/b/c" the loop makes "/a" and
    // "/a/b", and the last mkdir makes "/a/b/c".
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        const std::string above = folder.substr(0, slash);
        if (fileExists(above))
            continue;
        // EEXIST is no failure, as another process may make the folder after the check above.
        if (::mkdir(above.c_str(), 0700) != 0 && errno != EEXIST)
            throwFileError(errno);
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throwFileError(errno);
}

} // namespace quellix
