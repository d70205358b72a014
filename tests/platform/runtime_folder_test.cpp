// SPDX-License-Identifier: GPL-3.0-or-later
// Where the running copy keeps its lock and socket: a folder only this user may enter, which
// no other user can take away or make unusable.
#include "platform/runtime_folder.h"

#include "support/file_bytes.h"
#include "support/file_mode.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "support/user_nobody.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quellix {
namespace {

using test::modeOf;
using test::ScopedEnvironment;
using test::TempFolder;

// The mode is set after creation because create_directories lets the umask cut its bits; 0777
// would otherwise often end up 0755. Only the last folder gets the mode. A failed ASSERT here
// returns from this helper alone, so the calling test is marked failed but runs on.
void makeFolder(const std::string& path, mode_t mode)
{
    std::filesystem::create_directories(path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Only root may give a folder away, so callers check for that first. The owner of this one folder
// changes; its parents stay the test user's.
void giveToNobody(const std::string& path)
{
    ASSERT_EQ(::chown(path.c_str(), test::kUserNobody, test::kUserNobody), 0) << path;
}

TEST(RuntimeFolder, TheSessionsFolderWhenItIsTheUsersAloneOtherwiseOneOfOurOwnInTheCache)
{
    enum class Given { Unset, InTestFolder, Relative };
    struct Case {
        const char* what;
        // Runs before the environment is set. The lambdas append "run" with no separator, so they
        // rely on the given path ending in a slash to hit the same place as folder.file("run").
        std::function<void(const std::string&)> prepare; // given the test's folder
        // Relative passes the bare word "run", which the system would resolve against the working
        // directory, not against the test's folder.
        Given given;                                     // XDG_RUNTIME_DIR: "run" there
        const char* expected;                            // in the test's folder
        bool needsRoot = false;
    };
    const auto nothing = [](const std::string&) {};
    const auto folderWithMode = [](mode_t mode) {
        return [mode](const std::string& at) { makeFolder(at + "run", mode); };
    };
    const char* const ours = "cache/Quellix/runtime";
    const Case cases[] = {
        {"the session's folder", folderWithMode(0700), Given::InTestFolder, "run"},
        {"unset", nothing, Given::Unset, ours},
        {"missing", nothing, Given::InTestFolder, ours},
        {"not a folder", [](const std::string& at) { test::writeFileBytes(at + "run", ""); }, Given::InTestFolder,
         ours},
        {"others may write in it", folderWithMode(0777), Given::InTestFolder, ours},
        {"the group may enter it", folderWithMode(0710), Given::InTestFolder, ours},
        {"a relative path", folderWithMode(0700), Given::Relative, ours},
        {"another user's",
         [](const std::string& at) {
             makeFolder(at + "run", 0700);
             giveToNobody(at + "run");
         },
         Given::InTestFolder, ours, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Passes over this one row without root, where GTEST_SKIP would end the whole test and
        // lose the other rows.
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        const TempFolder folder;
        c.prepare(folder.path());
        const std::string runtime = folder.file("run");
        const ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", c.given == Given::Unset      ? nullptr
                                                              : c.given == Given::Relative ? "run"
                                                                                           : runtime.c_str());
        const ScopedEnvironment cache("XDG_CACHE_HOME", folder.file("cache").c_str());
        const ScopedEnvironment home("HOME", folder.file("home").c_str());
        // Taken before the call, so that a change made by it shows up below. Zero stands for "no
        // folder there" (unset, missing or a plain file) and turns the later comparison off; the
        // 0777 row must still read 0777 afterwards.
        const mode_t runtimeMode = std::filesystem::is_directory(runtime) ? modeOf(runtime) : 0;

        EXPECT_EQ(userRuntimeFolder(), folder.file(c.expected));
        EXPECT_EQ(modeOf(folder.file(c.expected)), 0700u);
        // The session's folder is the session's: it is used or passed over, never changed.
        if (runtimeMode != 0) {
            EXPECT_EQ(modeOf(runtime), runtimeMode);
        }
    }
}

TEST(RuntimeFolder, OursIsMadeForTheUserAloneInTheHomesCacheWhenNoCacheFolderIsSet)
{
    const TempFolder folder;
    const ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", nullptr);
    const ScopedEnvironment cache("XDG_CACHE_HOME", nullptr);
    const ScopedEnvironment home("HOME", folder.file("home").c_str());
    EXPECT_EQ(userRuntimeFolder(), folder.file("home/.cache/Quellix/runtime"));
    EXPECT_EQ(modeOf(folder.file("home/.cache/Quellix/runtime")), 0700u);

    // Made open to others since (by hand, say): it is the user's own, and shut again.
    ASSERT_EQ(::chmod(folder.file("home/.cache/Quellix/runtime").c_str(), 0755), 0);
    // A folder of our own with too wide a mode is repaired, 0755 back to 0700, while the session's
    // folder in that state is passed over.
    EXPECT_EQ(userRuntimeFolder(), folder.file("home/.cache/Quellix/runtime"));
    EXPECT_EQ(modeOf(folder.file("home/.cache/Quellix/runtime")), 0700u);
}

// Another user who made our folder first (the cache folder set to a shared place such as
// /tmp) cannot stop this user: the home's cache is used instead.
TEST(RuntimeFolder, AnotherUsersFolderInOurPlaceIsPassedOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const TempFolder folder;
    // The mode is already the right one, so the owner is the only thing left to refuse the folder
    // for.
    makeFolder(folder.file("shared/Quellix/runtime"), 0700);
    giveToNobody(folder.file("shared/Quellix/runtime"));
    const ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", nullptr);
    const ScopedEnvironment cache("XDG_CACHE_HOME", folder.file("shared").c_str());
    const ScopedEnvironment home("HOME", folder.file("home").c_str());

    EXPECT_EQ(userRuntimeFolder(), folder.file("home/.cache/Quellix/runtime"));
    struct stat info {};
    ASSERT_EQ(::stat(folder.file("shared/Quellix/runtime").c_str(), &info), 0);
    // Run as root, the call could have changed the owner and used the folder; the unchanged uid
    // shows that it did not.
    EXPECT_EQ(info.st_uid, test::kUserNobody) << "the other user's folder was taken over";
}

TEST(RuntimeFolder, NoneWhenNoFolderOfTheUsersCanBeMade)
{
    const TempFolder folder;
    // A plain file in the place of a parent folder stops root too, which a folder without write
    // permission would not. The answer is then an empty path, not an exception.
    test::writeFileBytes(folder.file("home"), "a file where the home should be");
    const ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", nullptr);
    const ScopedEnvironment cache("XDG_CACHE_HOME", nullptr);
    const ScopedEnvironment home("HOME", folder.file("home").c_str());
    EXPECT_EQ(userRuntimeFolder(), "");
}

} // namespace
} // namespace quellix
