// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quellix::app {

// Clears away what copies of the program killed in the middle of a write left behind: the
// temporary files of the four rule files and the log in the program folder (ending in a
// separator) and of the settings file. Only for the running copy, once it holds its place,
// so that no write of its own is under way.
void removeTemporaryFilesOfKilledWrites(const std::string& programFolder, const std::string& settingsFile);

} // namespace quellix::app
