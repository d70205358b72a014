// SPDX-License-Identifier: GPL-3.0-or-later
// The real program started with a layout file of the user's that it cannot read: it names the
// file once, in a notice, uses the layouts it can read, and runs on.
#include "mailpage/layout_file.h"
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quellix {
namespace {

using test::ProgramRun;

TEST(DamagedLayoutFile, IsNamedOnceAtStartAndTheProgramRunsOn)
{
    const test::TempFolder programFolder;
    test::installProgram(programFolder, QUELLIX_PROGRAM);
    const test::TempFolder userFolder;
    test::makeRuntimeFolder(userFolder);
    const std::string layouts = userFolder.file("data/quellix/layouts");
    std::filesystem::create_directories(layouts);
    const std::string damaged = layouts + "/my-webmail.json";
    test::writeFileBytes(damaged, "{\"quellix-layout\": 1,");
    std::string reason;
    try {
        mailpage::parseLayoutFile(test::readFileBytes(damaged), "my-webmail");
    } catch (const mailpage::LayoutFileError& error) {
        reason = error.what();
    }
    ASSERT_FALSE(reason.empty()) << "the file should be refused";

    ProgramRun run(programFolder, userFolder, "boxes.log");
    ASSERT_TRUE(test::startsToldAndRunsOn(run, programFolder, userFolder));

    EXPECT_EQ(run.messages(), "Quellix\tQuellix left out these layout files, which it cannot read; pages of their "
                              "sites are not checked:\n" +
                                  damaged + ": " + reason + "\nQuellix\t\n");
}

} // namespace
} // namespace quellix
