// SPDX-License-Identifier: GPL-3.0-or-later
// The real program started on files it cannot use: it says so and runs on, and it leaves
// what it does not own alone.
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quellix {
namespace {

using test::ProgramRun;
using test::waitFor;
using ::testing::HasSubstr;

bool isFifo(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

class StartUpFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(QUELLIX_PROGRAM, programFolder.file("quellix"));
        test::writeFileBytes(programFolder.file("index.html"), "<p>start</p>");
        std::filesystem::create_directories(userFolder.file("config/Quellix"));
    }

    const test::TempFolder programFolder;
    const test::TempFolder userFolder;
    const std::string settingsFile = userFolder.file("config/Quellix/settings.reg");
};

// A FIFO opened for reading waits for a writer that never comes: the start would hang.
TEST_F(StartUpFiles, AFifoAtTheSettingsOrARuleFileIsToldAndTheProgramRunsOn)
{
    // One 257-byte record: "lottery", contains.
    std::string spamList(257, '\0');
    spamList[0] = 7;
    spamList.replace(1, 7, "lottery");
    test::writeFileBytes(programFolder.file("spam_list.dat"), spamList);
    ASSERT_EQ(::mkfifo(programFolder.file("friends.dat").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(settingsFile.c_str(), 0600), 0);

    ProgramRun run(programFolder, userFolder, "boxes.log");
    ASSERT_TRUE(run.process().waitForStarted());
    ASSERT_TRUE(waitFor([&] { return run.messages().find("settings file") != std::string::npos; }))
        << "no box about the settings came: " << run.messages();
    EXPECT_EQ(run.process().state(), QProcess::Running);
    run.process().terminate();
    ASSERT_TRUE(run.process().waitForFinished(15000));

    EXPECT_THAT(run.messages(), HasSubstr("Quellix\tNot a regular file.\n"));
    EXPECT_THAT(run.messages(), HasSubstr("Quellix\tThe settings file \"" + settingsFile +
                                          "\" could not be read (Not a regular file); Quellix starts with default "
                                          "settings and leaves the file as it is, so settings changed now are "
                                          "not saved.\n"));
    // Nothing was replaced or lost.
    EXPECT_TRUE(isFifo(programFolder.file("friends.dat")));
    EXPECT_TRUE(isFifo(settingsFile));
    EXPECT_TRUE(test::readFileBytes(programFolder.file("spam_list.dat")) == spamList);
    EXPECT_EQ(test::fileNamesIn(userFolder.file("config/Quellix")), std::vector<std::string>{"settings.reg"});
}

// A program folder that other users may write is not where the user's files go: anyone
// could put rule files there that delete the user's mail. The user is told where they are
// kept instead, and what lies in the program folder is left as it is.
TEST_F(StartUpFiles, AProgramFolderOthersMayWriteIsToldAndLeftAlone)
{
    std::string planted(257, '\0');
    planted[0] = 6;
    planted.replace(1, 6, "Mother");
    test::writeFileBytes(programFolder.file("spam_list.dat"), planted);
    ASSERT_EQ(::chmod(programFolder.path().c_str(), 0777), 0);

    ProgramRun run(programFolder, userFolder, "boxes.log");
    ASSERT_TRUE(run.process().waitForStarted());
    ASSERT_TRUE(waitFor([&] { return run.messages().find("Other users") != std::string::npos; }))
        << "no box about the program folder came: " << run.messages();
    run.process().terminate();
    ASSERT_TRUE(run.process().waitForFinished(15000));

    const std::string dataFolder = userFolder.file("data/quellix/");
    EXPECT_THAT(run.messages(),
                HasSubstr("Quellix\tOther users may write in the program folder \"" + programFolder.path() +
                          "\", where they could change your rule lists or read your log. Quellix keeps your "
                          "files in \"" +
                          dataFolder + "\" instead and leaves those in \"" + programFolder.path() +
                          "\" as they are: move your lists over once you have checked them, or make the program "
                          "folder yours alone.\n"));
    EXPECT_TRUE(test::readFileBytes(programFolder.file("spam_list.dat")) == planted);
    EXPECT_TRUE(std::filesystem::is_directory(dataFolder));
}

// A copy of the program killed in the middle of a write leaves its temporary file behind;
// the next start clears such files away, and only those.
TEST_F(StartUpFiles, LeftoversOfKilledWritesAreRemovedAndNothingElse)
{
    const std::vector<std::string> leftovers = {".spam_list.dat.a1B2c3", ".not_spam_list.dat.Zz09Yy",
                                                ".friends.dat.000000", ".not_friends.dat.qwerty", ".log.txt.ABCDEF"};
    // Names that fit no write of the program's, and a fitting name of a file that is not one
    // of the program's.
    const std::vector<std::string> others = {"index.html", "quellix", ".spam_list.dat.a1B2c", "spam_list.dat.a1B2c3",
                                             ".notes.txt.a1B2c3"};
    for (const auto& name : leftovers)
        test::writeFileBytes(programFolder.file(name), "half a file");
    for (const auto& name : others) {
        if (!std::filesystem::exists(programFolder.file(name)))
            test::writeFileBytes(programFolder.file(name), "someone's");
    }
    test::writeFileBytes(userFolder.file("config/Quellix/.settings.reg.k3J9x0"), "half the settings");
    test::writeFileBytes(userFolder.file("config/Quellix/.settings.reg.damaged"), "kept");

    ProgramRun first(programFolder, userFolder, "first.log");
    ASSERT_TRUE(first.process().waitForStarted());
    ASSERT_TRUE(waitFor([&] { return test::fileNamesIn(programFolder.path()).size() == others.size(); }))
        << "left: " << ::testing::PrintToString(test::fileNamesIn(programFolder.path()));
    std::vector<std::string> expected = others;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::fileNamesIn(programFolder.path()), expected);
    EXPECT_EQ(test::fileNamesIn(userFolder.file("config/Quellix")), std::vector<std::string>{".settings.reg.damaged"});

    // A later start, turned away, leaves the running copy's files alone: one of them may be
    // the temporary file of a write under way.
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(userFolder.file("runtime/Quellix_1")); }));
    test::writeFileBytes(programFolder.file(".log.txt.Wr1t1n"), "a write under way");
    ProgramRun second(programFolder, userFolder, "second.log");
    ASSERT_TRUE(second.process().waitForFinished(30000));
    EXPECT_EQ(test::readFileBytes(userFolder.file("second.log")), "Error\tThis program is already started !\n");
    EXPECT_TRUE(std::filesystem::exists(programFolder.file(".log.txt.Wr1t1n")));
}

} // namespace
} // namespace quellix
