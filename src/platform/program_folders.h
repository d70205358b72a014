// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Where the program's files are, decided once at start. A whole program folder (the build's
// build/program, the per-user install) keeps everything beside the executable; an installed
// tree (prefix/bin/quellix beside prefix/share/quellix/, as a package or `cmake --install`
// lays it out) reads the start page and help from its share folder and keeps the user's files
// in the user's data folder, so that several users share one read-only program.
namespace quellix {

struct ProgramFolders {
    // The four rule files and the log: the folder "Tools" shows. Ends with '/'.
    std::string userFolder;
    // The start page and the help document. Ends with '/'.
    std::string shippedFolder;

    bool operator==(const ProgramFolders&) const = default;
};

// The decision for an executable in `executableFolder` (a full path ending with '/'), with
// `installedDataFolder` (ending with '/') where an installed tree keeps its share folder:
// - the start page and help come from the executable's folder when the start page is there,
//   else from `installedDataFolder` when the start page is there, else from the executable's
//   folder all the same (whose missing start page is then reported);
// - the user's files live in $QUELLIX_USER_FOLDER when that holds a full path; else in the
//   executable's folder when the start page comes from there and `executableFolderWritable`;
//   else in $XDG_DATA_HOME/quellix/ (~/.local/share/quellix/ when unset or not a full path).
ProgramFolders decideProgramFolders(const std::string& executableFolder, bool executableFolderWritable,
                                    const std::string& installedDataFolder);

// The decision for this process's executable in `executableFolder`, asking the system whether
// this user may write there and looking for the install's share folder where this build
// installs it. A user folder that does not exist yet is made, for this user only (0700).
ProgramFolders findProgramFolders(const std::string& executableFolder);

} // namespace quellix
