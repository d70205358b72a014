// SPDX-License-Identifier: GPL-3.0-or-later
// The real program ended by its session: SIGTERM (how desktop sessions end their programs) or
// SIGHUP (the terminal or the session gone) end it as "Exit" does, and the window's layout is
// kept for the next start.
#include "platform/settings_store.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace quellix {
namespace {

TEST(SessionEnd, SigtermAndSighupEndTheProgramAsExitDoesAndKeepTheLayout)
{
    const test::TempFolder programFolder;
    test::installProgram(programFolder, QUELLIX_PROGRAM);
    const struct {
        const char* name;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder userFolder;
        test::makeRuntimeFolder(userFolder);

        test::ProgramRun run(programFolder, userFolder, "boxes.log");
        ASSERT_TRUE(run.process().waitForStarted());
        ASSERT_TRUE(test::answersASecondStart(run, programFolder, userFolder)) << "the program never ran its loop";
        ::kill(static_cast<pid_t>(run.process().processId()), c.signal);
        ASSERT_TRUE(run.process().waitForFinished(30000));
        EXPECT_EQ(run.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process().exitCode(), 0);

        const SettingsStore kept(userFolder.file("config/Quellix/settings.reg"));
        EXPECT_FALSE(kept.loadProblem());
        EXPECT_EQ(kept.readNumber("Software\\Quellix", "FormVersion"), 0U);
        EXPECT_EQ(kept.readNumber("Software\\Quellix", "Panel2_Width"), 169U);
        EXPECT_TRUE(kept.readText("Software\\Quellix", "NormPos"));
        EXPECT_EQ(run.messages(), "Quellix\t\n"); // the answer to the second start, nothing else
    }
}

} // namespace
} // namespace quellix
