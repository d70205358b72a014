// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace quellix {
namespace {

using test::ProgramRun;
using test::waitFor;

TEST(SecondInstance, ASecondStartIsTurnedAwayAndBringsTheFirstForward)
{
    const test::TempFolder programFolder;
    const test::TempFolder userFolder;
    test::installProgram(programFolder, QUELLIX_PROGRAM);
    test::makeRuntimeFolder(userFolder);

    ProgramRun first(programFolder, userFolder, "first.log");
    ASSERT_TRUE(first.process().waitForStarted());
    ASSERT_TRUE(waitFor([&] { return QFile::exists(QString::fromStdString(userFolder.file("runtime/Quellix_1"))); }))
        << "the first copy never listened";

    for (int start = 1; start <= 2; ++start) {
        ProgramRun second(programFolder, userFolder, "second.log");
        ASSERT_TRUE(second.process().waitForFinished(30000)) << "the second copy did not end";
        EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.process().exitCode(), 0);
        ASSERT_TRUE(waitFor([&] { return first.messages().size() == static_cast<std::size_t>(start) * 9; }));
    }
    // The second copies said why they ended; the first answered each with one empty notice.
    EXPECT_EQ(test::readFileBytes(userFolder.file("second.log")),
              "Error\tThis program is already started !\nError\tThis program is already started !\n");
    EXPECT_EQ(first.messages(), "Quellix\t\nQuellix\t\n");
    EXPECT_EQ(first.process().state(), QProcess::Running);
    // The second copies created no file beside the program.
    EXPECT_EQ(test::fileNamesIn(programFolder.path()), (std::vector<std::string>{"index.html", "quellix"}));
}

// quellix-rules finds the copy that runs by what the copy leaves in the user's runtime folder,
// and warns when it replaces one of that copy's rule files; once the copy has ended, it does
// not.
TEST(SecondInstance, AnImportIntoTheRunningCopysFolderIsWarnedOf)
{
    const test::TempFolder programFolder;
    const test::TempFolder userFolder;
    test::installProgram(programFolder, QUELLIX_PROGRAM);
    test::makeRuntimeFolder(userFolder);
    test::writeFileBytes(userFolder.file("lines.txt"), "exact\tlottery\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(userFolder.file("runtime")));
    const auto import = [&](const std::string& file) {
        return test::runTool({"sh", "-c", QString::fromStdString("exec \"$0\" import \"$1\" < \"$2\""),
                              QStringLiteral(QUELLIX_BUILD_DIR "/program/quellix-rules"), QString::fromStdString(file),
                              QString::fromStdString(userFolder.file("lines.txt"))},
                             environment);
    };

    ProgramRun running(programFolder, userFolder, "running.log");
    ASSERT_TRUE(running.process().waitForStarted());
    // The copy names its folder right after it took the lock.
    ASSERT_TRUE(waitFor([&] {
        return QFileInfo(QString::fromStdString(userFolder.file("runtime/Quellix.folder"))).size() > 0;
    })) << "the copy never marked its folder";
    const test::ToolRun warned = import(programFolder.file("spam_list.dat"));
    EXPECT_EQ(warned.exitCode, 0);
    EXPECT_EQ(warned.err, "quellix-rules: Quellix is running with its rule files in \"" + programFolder.path() +
                              "\": it reads spam_list.dat again and shows the imported list\n");
    EXPECT_EQ(import(userFolder.file("spam_list.dat")).err, ""); // another folder

    running.process().terminate();
    ASSERT_TRUE(running.process().waitForFinished(15000));
    const test::ToolRun after = import(programFolder.file("spam_list.dat"));
    EXPECT_EQ(after.exitCode, 0);
    EXPECT_EQ(after.err, "");
}

} // namespace
} // namespace quellix
