// The real program started on files it cannot use: it says so and runs on, and it leaves
// what it does not own alone.
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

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
    EXPECT_THAT(run.messages(),
                HasSubstr("Quellix\tThe settings file \"" + settingsFile +
                          "\" could not be read (Not a regular file); Quellix starts with default "
                          "settings and leaves the file as it is, so settings changed now are "
                          "not saved.\n"));
    // Nothing was replaced or lost.
    EXPECT_TRUE(isFifo(programFolder.file("friends.dat")));
    EXPECT_TRUE(isFifo(settingsFile));
    EXPECT_TRUE(test::readFileBytes(programFolder.file("spam_list.dat")) == spamList);
    EXPECT_EQ(test::fileNamesIn(userFolder.file("config/Quellix")), std::vector<std::string>{"settings.reg"});
}

} // namespace
} // namespace quellix
