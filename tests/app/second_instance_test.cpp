// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

#include <QFile>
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

} // namespace
} // namespace quellix
