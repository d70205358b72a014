// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// The user's own folders of the XDG base directory layout, and making them.
namespace quellix {

// $HOME, or the user database's home folder when HOME is unset or empty.
std::string homeFolder();

// The folder named by the environment variable `variable` (such as "XDG_DATA_HOME") when it
// holds a full path, else `underHome` (such as ".local/share") under the home folder; a
// relative value is ignored, as the desktop ignores it. No trailing separator.
std::string userBaseFolder(const char* variable, std::string_view underHome);

// Creates `folder` and every missing folder above it, each for this user only (mode 0700);
// folders that exist keep their mode. Throws IoError when one cannot be made.
void createPrivateFolders(const std::string& folder);

} // namespace quellix
