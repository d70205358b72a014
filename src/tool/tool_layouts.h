// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mailpage/layout_file.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::tool {

// Where the rules tool takes the site layouts it reads saved pages through; asked only by a
// command that reads a page.
using LayoutSource = std::function<mailpage::LayoutCatalog()>;

// The environment variable that names the layout folders the tool reads instead of the
// program's: folders separated by ':', from the shipped one to the user's as the program
// orders them (a later folder's file replaces an earlier one's of the same name).
inline constexpr const char* kLayoutsVariable = "QUELLIX_LAYOUTS";

// The folders a QUELLIX_LAYOUTS value names, in order; empty parts name none.
std::vector<std::string> foldersOfLayoutsVariable(std::string_view value);

// The folders the tool reads layout files from: those QUELLIX_LAYOUTS names when it names
// any, else the program's own for an executable in `executableFolder` (ending with '/'): the
// shipped layouts beside its start page, then $XDG_DATA_HOME/quellix/layouts.
std::vector<std::string> toolLayoutFolders(const std::string& executableFolder);

// The layouts of the files in toolLayoutFolders() for this process's executable, read as the
// program reads them.
mailpage::LayoutCatalog loadLayoutsForTool();

} // namespace quellix::tool
