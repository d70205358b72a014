#pragma once

#include <string>

// Where the user's own files go, after the XDG base directory rules.
namespace quellix {

// $HOME, or the home folder the user database gives; empty when neither is known.
std::string homeFolder();

// The folder named by the environment variable `variable` when it holds an absolute path,
// otherwise the home folder + "/" + `underHome`; without a trailing separator. So
// ("XDG_CONFIG_HOME", ".config") gives the user's configuration folder.
std::string userBaseFolder(const char* variable, const char* underHome);

// Creates `folder` and the folders above it that are missing, for this user only (mode
// 0700); folders that exist are left as they are. Throws IoError.
void createFolders(const std::string& folder);

} // namespace quellix
