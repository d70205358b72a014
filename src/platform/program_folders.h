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
    // Set when the executable's folder would have held the user's files but others may write
    // it: they could replace the rule files or read the log there. The user's files then
    // live in the data folder, and what the executable's folder holds is left as it is.
    bool programFolderShared = false;

    bool operator==(const ProgramFolders&) const = default;
};

// Who may write a folder.
enum class FolderWriters {
    // This user may not.
    NotTheUser,
    // This user's own folder, which no one else may write.
    UserAlone,
    // This user may, and so may others: it has group or other write permission, or belongs
    // to another user.
    UserAndOthers,
};

// Who may write `folder`, as the system answers for this process.
FolderWriters folderWriters(const std::string& folder);

// The decision for an executable in `executableFolder` (a full path ending with '/'), with
// `installedDataFolder` (ending with '/') where an installed tree keeps its share folder:
// - the start page and help come from the executable's folder when the start page is there,
//   else from `installedDataFolder` when the start page is there, else from the executable's
//   folder all the same (whose missing start page is then reported);
// - the user's files live in $QUELLIX_USER_FOLDER when that holds a full path; else in the
//   executable's folder when the start page comes from there and `executableFolderWriters`
//   is UserAlone; else in $XDG_DATA_HOME/quellix/ (~/.local/share/quellix/ when unset or not
//   a full path), with `programFolderShared` set when the executable's folder was passed over
//   only because others may write it.
ProgramFolders decideProgramFolders(const std::string& executableFolder, FolderWriters executableFolderWriters,
                                    const std::string& installedDataFolder);

// The decision for this process's executable in `executableFolder`, asking the system who
// may write there and looking for the install's share folder where this build installs it;
// nothing is made.
ProgramFolders decideProgramFolders(const std::string& executableFolder);

// That decision, and a user folder that does not exist yet is made, for this user only (0700).
ProgramFolders findProgramFolders(const std::string& executableFolder);

} // namespace quellix
