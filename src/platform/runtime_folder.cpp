// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/runtime_folder.h"

#include "platform/io_error.h"
#include "platform/user_folders.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace quellix {
namespace {

constexpr mode_t kUserOnly = 0700;

// A folder this user owns; anyone else could remove or replace what is in a folder of theirs.
bool isUsersFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

bool isPrivateFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && isUsersFolder(info) && (info.st_mode & 0777) == kUserOnly;
}

// Our own folder at `path`, made or shut when it has to be; false when it cannot be had.
bool claimOwnFolder(const std::string& path)
{
    try {
        createPrivateFolders(path);
    } catch (const IoError&) {
        return false;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !isUsersFolder(info))
        return false;
    return (info.st_mode & 0777) == kUserOnly || ::chmod(path.c_str(), kUserOnly) == 0;
}

// The folder as userRuntimeFolder() describes it; `usable` says whether a candidate may be
// taken, and may make it so.
template <typename Usable>
std::string firstRuntimeFolder(Usable usable)
{
    if (const char* session = std::getenv("XDG_RUNTIME_DIR");
        session != nullptr && session[0] == '/' && isPrivateFolder(session))
        return session;
    // A cache folder set to a place others may write in could hold another user's folder
    // under our name; the home's own cache is then the place.
    const std::string inCache = userBaseFolder("XDG_CACHE_HOME", ".cache") + "/Quellix/runtime";
    if (usable(inCache))
        return inCache;
    const std::string inHome = homeFolder() + "/.cache/Quellix/runtime";
    if (inHome != inCache && usable(inHome))
        return inHome;
    return {};
}

} // namespace

std::string userRuntimeFolder()
{
    return firstRuntimeFolder(claimOwnFolder);
}

std::string existingUserRuntimeFolder()
{
    return firstRuntimeFolder(isPrivateFolder);
}

} // namespace quellix
