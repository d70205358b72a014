// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/program_folders.h"

#include "support/file_bytes.h"
#include "support/file_mode.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "support/user_nobody.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quellix {
namespace {

using test::modeOf;

// The executable's folder as each layout leaves it.
enum class Layout {
    WholeProgramFolder, // the start page beside the executable: the build, the per-user install
    InstalledTree,      // prefix/bin/ beside prefix/share/quellix/ with the start page
    Bare,               // neither
};

// Both paths end in a slash, so tests append file names to them with a plain + and compare them as
// strings with the folders returned.
struct Tree {
    std::string executableFolder;
    std::string installedDataFolder;
};

// Both folders are made for every layout, and only the place of index.html differs. The cases
// therefore turn on where the start page lies, not on whether a folder exists.
Tree lay(const test::TempFolder& root, Layout layout)
{
    const Tree tree{root.file("prefix/bin/"), root.file("prefix/share/quellix/")};
    std::filesystem::create_directories(tree.executableFolder);
    std::filesystem::create_directories(tree.installedDataFolder);
    if (layout == Layout::WholeProgramFolder)
        test::writeFileBytes(tree.executableFolder + "index.html", "<p>start</p>");
    if (layout == Layout::InstalledTree)
        test::writeFileBytes(tree.installedDataFolder + "index.html", "<p>start</p>");
    return tree;
}

// The writers of the program folder are handed in as a value here, so each combination can be
// tried without changing modes or owners on disk.
TEST(ProgramFolders, TheLayoutWritabilityAndEnvironmentDecideWhereEachFileLives)
{
    // The program's folders lie under a new temporary root in each case, so the table names them
    // by role. Given stands for a literal path written in the row.
    enum class Expect { ExecutableFolder, InstalledDataFolder, Given };
    const struct {
        const char* how;
        Layout layout;
        FolderWriters writers;
        const char* userFolderVariable; // QUELLIX_USER_FOLDER
        const char* dataHome;           // XDG_DATA_HOME
        Expect user;
        const char* givenUser; // with Expect::Given
        Expect shipped;
        // True in one row only: the program folder would have held the user's files, but others
        // may write it. With a chosen folder or an installed tree the user's files go elsewhere
        // anyway, so the flag stays false.
        bool shared = false; // the user's files passed over a program folder others may write
    } cases[] = {
        {"the build or the per-user install", Layout::WholeProgramFolder, FolderWriters::UserAlone, nullptr, "/data",
         Expect::ExecutableFolder, nullptr, Expect::ExecutableFolder},
        {"a whole program folder the user may not write", Layout::WholeProgramFolder, FolderWriters::NotTheUser,
         nullptr, "/data", Expect::Given, "/data/quellix/", Expect::ExecutableFolder},
        {"installed read-only, data folder unset", Layout::InstalledTree, FolderWriters::NotTheUser, nullptr, nullptr,
         Expect::Given, "/home/ann/.local/share/quellix/", Expect::InstalledDataFolder},
        {"installed read-only, data folder relative", Layout::InstalledTree, FolderWriters::NotTheUser, nullptr,
         "relative/data", Expect::Given, "/home/ann/.local/share/quellix/", Expect::InstalledDataFolder},
        {"installed read-only, data folder set", Layout::InstalledTree, FolderWriters::NotTheUser, nullptr, "/data/",
         Expect::Given, "/data/quellix/", Expect::InstalledDataFolder},
        {"installed where the user may write (root, a prefix at home)", Layout::InstalledTree, FolderWriters::UserAlone,
         nullptr, "/data", Expect::Given, "/data/quellix/", Expect::InstalledDataFolder},
        {"a folder chosen for the user's files", Layout::WholeProgramFolder, FolderWriters::UserAlone, "/kept/rules",
         "/data", Expect::Given, "/kept/rules/", Expect::ExecutableFolder},
        {"a chosen folder beats the data folder of an install", Layout::InstalledTree, FolderWriters::NotTheUser,
         "/kept/rules/", "/data", Expect::Given, "/kept/rules/", Expect::InstalledDataFolder},
        {"a relative chosen folder is ignored", Layout::WholeProgramFolder, FolderWriters::UserAlone, "kept/rules",
         "/data", Expect::ExecutableFolder, nullptr, Expect::ExecutableFolder},
        {"no start page anywhere: the executable's folder names the missing one", Layout::Bare,
         FolderWriters::UserAlone, nullptr, "/data", Expect::ExecutableFolder, nullptr, Expect::ExecutableFolder},
        {"a whole program folder others may write too", Layout::WholeProgramFolder, FolderWriters::UserAndOthers,
         nullptr, "/data", Expect::Given, "/data/quellix/", Expect::ExecutableFolder, true},
        {"a chosen folder beside a program folder others may write", Layout::WholeProgramFolder,
         FolderWriters::UserAndOthers, "/kept/rules", "/data", Expect::Given, "/kept/rules/", Expect::ExecutableFolder},
        {"installed where others may write", Layout::InstalledTree, FolderWriters::UserAndOthers, nullptr, "/data",
         Expect::Given, "/data/quellix/", Expect::InstalledDataFolder},
    };
    // Rows whose XDG_DATA_HOME is unset or relative fall back to this home, giving
    // /home/ann/.local/share/quellix/. A fixed value keeps the result independent of who runs the
    // test.
    const test::ScopedEnvironment home("HOME", "/home/ann");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // A new root for each case keeps the start page of one layout from being found in the
        // next.
        const test::TempFolder root;
        const Tree tree = lay(root, c.layout);
        const test::ScopedEnvironment chosen("QUELLIX_USER_FOLDER", c.userFolderVariable);
        const test::ScopedEnvironment dataHome("XDG_DATA_HOME", c.dataHome);
        // Only the chosen branch is evaluated, so a null path is fine for the two program folders.
        // A row with Expect::Given must supply a path, because building a std::string from null is
        // undefined.
        const auto expected = [&](Expect where, const char* given) {
            return where == Expect::ExecutableFolder      ? tree.executableFolder
                   : where == Expect::InstalledDataFolder ? tree.installedDataFolder
                                                          : std::string(given);
        };

        const ProgramFolders folders = decideProgramFolders(tree.executableFolder, c.writers, tree.installedDataFolder);

        EXPECT_EQ(folders.userFolder, expected(c.user, c.givenUser));
        // Null is passed because no row expects the shipped files in a given folder. A row that
        // did would need a path column of its own.
        EXPECT_EQ(folders.shippedFolder, expected(c.shipped, nullptr));
        EXPECT_EQ(folders.programFolderShared, c.shared);
    }
}

// Another user who may write the program folder could put rule files there that delete the
// user's mail, or links that lead the program's writes onto the user's other files.
TEST(ProgramFolders, AFolderIsTheUsersAloneOnlyWhenItIsTheirsAndNoOneElseMayWriteIt)
{
    struct Case {
        const char* what;
        mode_t mode;
        bool otherOwner; // given to user nobody (root only)
        FolderWriters expected;
    };
    // Any write bit beyond the owner's counts: 0775 adds the group's, 0777 everyone's. The sticky
    // bit in 01777 limits deleting and renaming, but others can still create files, so the result
    // is the same as for 0777.
    const Case cases[] = {
        {"the user's, shut to others", 0755, false, FolderWriters::UserAlone},
        {"the user's alone", 0700, false, FolderWriters::UserAlone},
        {"the group may write", 0775, false, FolderWriters::UserAndOthers},
        {"all may write", 0777, false, FolderWriters::UserAndOthers},
        {"all may write, sticky", 01777, false, FolderWriters::UserAndOthers},
        {"another user's", 0755, true, FolderWriters::UserAndOthers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Giving a folder away needs root. An ordinary user passes over this row alone, and the
        // rest of the table still runs.
        if (c.otherOwner && ::geteuid() != 0)
            continue;
        const test::TempFolder root;
        const std::string folder = root.file("program");
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        // The mode is set by chmod because the umask trims the mode of a newly made folder: under
        // 022, a requested 0775 would come out as 0755.
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(folder.c_str(), test::kUserNobody, test::kUserNobody), 0);
        }
        EXPECT_EQ(folderWriters(folder), c.expected);
    }
    // Root may write any folder, so only an ordinary user meets one shut to them.
    if (::geteuid() != 0) {
        const test::TempFolder root;
        // 0555 has no write bit at all, so even the owner is shut out.
        ASSERT_EQ(::chmod(root.path().c_str(), 0555), 0);
        EXPECT_EQ(folderWriters(root.path()), FolderWriters::NotTheUser);
        // The owner gets the write bit back before the temporary folder goes out of scope. The
        // check above is an EXPECT, so this line runs even when that check fails.
        ASSERT_EQ(::chmod(root.path().c_str(), 0700), 0);
    }
}

// Unlike the table test, this goes through findProgramFolders, which has to learn from the folder
// itself who may write it.
TEST(ProgramFolders, AProgramFolderOthersMayWriteIsPassedOverAndLeftAsItIs)
{
    const test::TempFolder root;
    const Tree tree = lay(root, Layout::WholeProgramFolder);
    test::writeFileBytes(tree.executableFolder + "spam_list.dat", "planted");
    ASSERT_EQ(::chmod(tree.executableFolder.c_str(), 0777), 0);
    const test::ScopedEnvironment chosen("QUELLIX_USER_FOLDER", nullptr);
    // This data folder does not exist yet, so the lookup has to create it as well as name it.
    const test::ScopedEnvironment dataHome("XDG_DATA_HOME", root.file("data").c_str());

    const ProgramFolders folders = findProgramFolders(tree.executableFolder);

    EXPECT_EQ(folders.userFolder, root.file("data/quellix/"));
    EXPECT_TRUE(folders.programFolderShared);
    EXPECT_EQ(modeOf(root.file("data/quellix")), 0700u);
    // The open mode must survive: the program goes elsewhere and does not tighten the folder.
    EXPECT_EQ(modeOf(tree.executableFolder), 0777u);
    EXPECT_EQ(test::readFileBytes(tree.executableFolder + "spam_list.dat"), "planted");
}

TEST(ProgramFolders, AUserFolderOutsideTheProgramIsMadeForTheUserAlone)
{
    const test::TempFolder root;
    const Tree tree = lay(root, Layout::WholeProgramFolder);
    // None of the three levels a, b and quellix exists beforehand.
    const test::ScopedEnvironment chosen("QUELLIX_USER_FOLDER", root.file("a/b/quellix").c_str());

    const ProgramFolders folders = findProgramFolders(tree.executableFolder);

    EXPECT_EQ(folders, (ProgramFolders{root.file("a/b/quellix/"), tree.executableFolder}));
    EXPECT_EQ(modeOf(root.file("a/b/quellix")), 0700u);
    // The parents made on the way must be private too. Whoever may write a parent can rename the
    // folder inside it and put another in its place.
    EXPECT_EQ(modeOf(root.file("a/b")), 0700u);
    EXPECT_EQ(modeOf(root.file("a")), 0700u);
}

TEST(ProgramFolders, AUserFolderThatExistsKeepsItsModeAndTheProgramFolderIsLeftAsItIs)
{
    const test::TempFolder root;
    const Tree tree = lay(root, Layout::WholeProgramFolder);
    std::filesystem::create_directories(root.file("shared"));
    std::filesystem::permissions(root.file("shared"), std::filesystem::perms(0755));
    // Set outright because under a umask of 002 the new folder would be 0775. It would then count
    // as writable by others, and the last part of this test would get a different user folder.
    std::filesystem::permissions(tree.executableFolder, std::filesystem::perms(0755));
    {
        // The inner block ends this setting before the same variable is set again below for the
        // second half.
        const test::ScopedEnvironment chosen("QUELLIX_USER_FOLDER", root.file("shared").c_str());
        EXPECT_EQ(findProgramFolders(tree.executableFolder).userFolder, root.file("shared/"));
        EXPECT_EQ(modeOf(root.file("shared")), 0755u);
    }
    const test::ScopedEnvironment chosen("QUELLIX_USER_FOLDER", nullptr);
    EXPECT_EQ(findProgramFolders(tree.executableFolder).userFolder, tree.executableFolder);
    // With no folder chosen, the program folder itself holds the user's files, and its 0755 is not
    // narrowed to the 0700 that newly made folders get.
    EXPECT_EQ(modeOf(tree.executableFolder), 0755u);
}

} // namespace
} // namespace quellix
