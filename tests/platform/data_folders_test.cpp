// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/data_folders.h"

#include "support/scoped_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quellix {
namespace {

using Folders = std::vector<std::string>;

// Checks which folders are searched for one kind of data file, given the shipped folder and the
// environment. The shipped folder comes first and the user's own second, taken from XDG_DATA_HOME
// or, when that is unset, empty or relative, from .local/share below HOME. When both are the same
// folder it is listed once, even if spelt differently. The variables are set for the length of a
// scope, so they must be in place before dataFolders is called.
TEST(DataFolders, TheShippedFilesThenTheUsersOwnInTheirDataFolder)
{
    const struct {
        const char* how;
        const char* dataHome; // XDG_DATA_HOME; nullptr: unset
        std::string shippedFolder;
        Folders expected;
    } cases[] = {
        {"an installed tree",
         "/home/ann/data",
         "/usr/share/quellix/",
         {"/usr/share/quellix/layouts", "/home/ann/data/quellix/layouts"}},
        {"no data folder set",
         nullptr,
         "/opt/quellix/",
         {"/opt/quellix/layouts", "/home/ann/.local/share/quellix/layouts"}},
        {"an empty data folder",
         "",
         "/opt/quellix/",
         {"/opt/quellix/layouts", "/home/ann/.local/share/quellix/layouts"}},
        {"a relative data folder is ignored",
         "data",
         "/opt/quellix/",
         {"/opt/quellix/layouts", "/home/ann/.local/share/quellix/layouts"}},
        {"a data folder with trailing separators",
         "/home/ann/data//",
         "/opt/quellix/",
         {"/opt/quellix/layouts", "/home/ann/data/quellix/layouts"}},
        // The per-user install: the program folder is the user's data folder's quellix/.
        {"a program folder in the data folder",
         "/home/ann/data",
         "/home/ann/data/quellix/",
         {"/home/ann/data/quellix/layouts"}},
        {"the same folder named another way",
         nullptr,
         "/home/ann/.local/share/./quellix/",
         {"/home/ann/.local/share/quellix/layouts"}},
    };
    // Fixed for all rows, so the fallback paths can be written out in the table.
    const test::ScopedEnvironment home("HOME", "/home/ann");
    for (const auto& c : cases) {
        // Made anew for each row, so one row's setting is gone before the next begins.
        const test::ScopedEnvironment dataHome("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(dataFolders(c.shippedFolder, "layouts"), c.expected) << c.how;
    }
}

// The second argument names the subfolder on both sides, so "providers" must replace "layouts" in
// each path, also where the two folders fall together into one.
TEST(DataFolders, EachKindHasAFolderOfItsOwnInBoth)
{
    const test::ScopedEnvironment home("HOME", "/home/ann");
    const test::ScopedEnvironment dataHome("XDG_DATA_HOME", "/home/ann/data");
    EXPECT_EQ(dataFolders("/usr/share/quellix/", "providers"),
              (Folders{"/usr/share/quellix/providers", "/home/ann/data/quellix/providers"}));
    EXPECT_EQ(dataFolders("/home/ann/data/quellix/", "providers"), Folders{"/home/ann/data/quellix/providers"});
}

} // namespace
} // namespace quellix
