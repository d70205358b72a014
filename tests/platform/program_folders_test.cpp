// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/program_folders.h"

#include "support/file_bytes.h"
#include "support/file_mode.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quellix {
namespace {

using test::modeOf;

// The executable's folder as each layout leaves it.
enum class Layout {
    WholeProgramFolder, // the start page beside the executable: the build, the per-user install
    InstalledTree,      // prefix/bin/ beside prefix/share/quellix/ with the start page
    Bare,               // neither
};

// Both paths end in a slash. The tests append file names to them directly and compare them whole
// with the folders the program returns, which end in a slash too.
struct Tree {
    std::string executableFolder;
    std::string installedDataFolder;
};

// Both folders are made for every layout, so only the place of index.html tells the layouts apart.
// An empty data folder beside the program must therefore not be taken for an installed tree.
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

TEST(ProgramFolders, TheLayoutWritabilityAndEnvironmentDecideWhereEachFileLives)
{
    // The real paths differ for each case's temporary folder, so the table names the expected
    // folder by its role. Given stands for a fixed path outside the tree.
    enum class Expect { ExecutableFolder, InstalledDataFolder, Given };
    const struct {
        const char* how;
        Layout layout;
        // Handed over as a plain flag instead of being set on the disk, so the read-only cases
        // also hold when the tests run as root, who may write anywhere.
        bool writable;
        // nullptr leaves the variable unset. With or without its final slash, "/kept/rules" must
        // come out as "/kept/rules/".
        const char* userFolderVariable; // QUELLIX_USER_FOLDER
        const char* dataHome;           // XDG_DATA_HOME
        Expect user;
        // Stays nullptr for the other kinds. The helper below turns it into a string just for
        // Given, since building a std::string from nullptr is undefined.
        const char* givenUser; // with Expect::Given
        Expect shipped;
    } cases[] = {
        {"the build or the per-user install", Layout::WholeProgramFolder, true, nullptr, "/data",
         Expect::ExecutableFolder, nullptr, Expect::ExecutableFolder},
        {"a whole program folder the user may not write", Layout::WholeProgramFolder, false, nullptr, "/data",
         Expect::Given, "/data/quellix/", Expect::ExecutableFolder},
        {"installed read-only, data folder unset", Layout::InstalledTree, false, nullptr, nullptr,
         Expect::Given, "/home/ann/.local/share/quellix/", Expect::InstalledDataFolder},
        {"installed read-only, data folder relative", Layout::InstalledTree, false, nullptr, "relative/data",
         Expect::Given, "/home/ann/.local/share/quellix/", Expect::InstalledDataFolder},
        {"installed read-only, data folder set", Layout::InstalledTree, false, nullptr, "/data/",
         Expect::Given, "/data/quellix/", Expect::InstalledDataFolder},
        {"installed where the user may write (root, a prefix at home)", Layout::InstalledTree, true, nullptr,
         "/data", Expect::Given, "/data/quellix/", Expect::InstalledDataFolder},
        {"a folder chosen for the user's files", Layout::WholeProgramFolder, true, "/kept/rules", "/data",
         Expect::Given, "/kept/rules/", Expect::ExecutableFolder},
        {"a chosen folder beats the data folder of an install", Layout::InstalledTree, false, "/kept/rules/",
         "/data", Expect::Given, "/kept/rules/", Expect::InstalledDataFolder},
        {"a relative chosen folder is ignored", Layout::WholeProgramFolder, true, "kept/rules", "/data",
         Expect::ExecutableFolder, nullptr, Expect::ExecutableFolder},
        {"no start page anywhere: the executable's folder names the missing one", Layout::Bare, true, nullptr,
         "/data", Expect::ExecutableFolder, nullptr, Expect::ExecutableFolder},
    };
    // The fallback when XDG_DATA_HOME is unset or relative is built from the home, here
    // /home/ann/.local/share/quellix/, so it must not depend on who runs the test.
    const test::ScopedEnvironment home("HOME", "/home/ann");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // A new root for each case, so a start page laid for an earlier layout cannot decide a
        // later one.
        const test::TempFolder root;
        const Tree tree = lay(root, c.layout);
        // Set in every case, even to nullptr, so a value in the tester's own environment cannot
        // leak in. Both variables are restored at the end of each turn.
        const test::ScopedEnvironment chosen("QUELLIX_USER_FOLDER", c.userFolderVariable);
        const test::ScopedEnvironment dataHome("XDG_DATA_HOME", c.dataHome);
        const auto expected = [&](Expect where, const char* given) {
            return where == Expect::ExecutableFolder      ? tree.executableFolder
                   : where == Expect::InstalledDataFolder ? tree.installedDataFolder
                                                          : std::string(given);
        };

        // For "installed read-only, data folder relative" the start page lies in share/quellix/,
        // which becomes the shipped folder, and "relative/data" is passed over for the home's
        // .local/share/quellix/.
        const ProgramFolders folders = decideProgramFolders(tree.executableFolder, c.writable, tree.installedDataFolder);

        EXPECT_EQ(folders.userFolder, expected(c.user, c.givenUser));
        // No case expects a shipped folder of kind Given, so nullptr is never turned into a string
        // here.
        EXPECT_EQ(folders.shippedFolder, expected(c.shipped, nullptr));
    }
}

TEST(ProgramFolders, AUserFolderOutsideTheProgramIsMadeForTheUserAlone)
{
    const test::TempFolder root;
    const Tree tree = lay(root, Layout::WholeProgramFolder);
    // Neither a, a/b nor a/b/quellix exists yet, so the call below has to make all three levels.
    const test::ScopedEnvironment chosen("QUELLIX_USER_FOLDER", root.file("a/b/quellix").c_str());

    const ProgramFolders folders = findProgramFolders(tree.executableFolder);

    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // The chosen folder was given without a final slash and comes back with one.
    EXPECT_EQ(folders, (ProgramFolders{root.file("a/b/quellix/"), tree.executableFolder}));
    EXPECT_EQ(modeOf(root.file("a/b/quellix")), 0700u);
    // The parents made on the way are checked as well, not just the last folder.
    EXPECT_EQ(modeOf(root.file("a/b")), 0700u);
    EXPECT_EQ(modeOf(root.file("a")), 0700u);
}

TEST(ProgramFolders, AUserFolderThatExistsKeepsItsModeAndTheProgramFolderIsLeftAsItIs)
{
    const test::TempFolder root;
    const Tree tree = lay(root, Layout::WholeProgramFolder);
    std::filesystem::create_directories(root.file("shared"));
    // Set outright because the umask decides the mode of a new folder. 0755 differs from the 0700
    // a newly made user folder gets, so any tightening would show.
    std::filesystem::permissions(root.file("shared"), std::filesystem::perms(0755));
    std::filesystem::permissions(tree.executableFolder, std::filesystem::perms(0755));
    {
        // The inner scope ends before the variable is set again below, so the two settings do not
        // overlap.
        const test::ScopedEnvironment chosen("QUELLIX_USER_FOLDER", root.file("shared").c_str());
        EXPECT_EQ(findProgramFolders(tree.executableFolder).userFolder, root.file("shared/"));
        EXPECT_EQ(modeOf(root.file("shared")), 0755u);
    }
    // With no folder chosen, the writable program folder itself holds the user's files, and its
    // mode must stay 0755 even in that role.
    const test::ScopedEnvironment chosen("QUELLIX_USER_FOLDER", nullptr);
    EXPECT_EQ(findProgramFolders(tree.executableFolder).userFolder, tree.executableFolder);
    EXPECT_EQ(modeOf(tree.executableFolder), 0755u);
}

} // namespace
} // namespace quellix
