// SPDX-License-Identifier: GPL-3.0-or-later
// The real program started on a damaged settings file: it sets the file aside under another
// name, says so in an error box, and starts with the default settings.
#include "checking/interval_value.h"
#include "platform/settings_store.h"
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

namespace quellix {
namespace {

using test::ProgramRun;

// The settings file as the program writes it after some use.
std::string usedSettingsFile(const std::string& path)
{
    {
        SettingsStore store(path);
        store.write("Software\\Quellix", "WebmailStartPage", std::string("https://mail.example/start"));
        store.write("Software\\Quellix", "Panel2_Width", std::uint32_t{230});
        checking::writeIntervalMinutes(store, 40);
    }
    return test::readFileBytes(path);
}

// The file up to the first occurrence of `marker` and `extra` bytes beyond it: a write that
// stopped there.
std::string cutAfter(const std::string& file, const std::string& marker, std::size_t extra)
{
    const std::size_t at = file.find(marker);
    EXPECT_NE(at, std::string::npos) << marker;
    return file.substr(0, at + marker.size() + extra);
}

std::string lineOfLastByte(const std::string& bytes)
{
    return "line " + std::to_string(std::count(bytes.begin(), bytes.end(), '\n') + 1) + ": ";
}

TEST(DamagedSettings, AreSetAsideAndToldAtStartAndTheProgramRunsOn)
{
    const test::TempFolder programFolder;
    test::installProgram(programFolder, QUELLIX_PROGRAM);
    const test::TempFolder scratch;
    const std::string used = usedSettingsFile(scratch.file("settings.reg"));

    struct Case {
        const char* what;
        std::string bytes;
        std::string fault; // as the box names it
    };
    const std::string textCut = cutAfter(used, "\"WebmailStartPage\"=\"https://mail.ex", 0);
    const std::string numberCut = cutAfter(used, "\"Panel2_Width\"=dword:000", 0);
    const Case cases[] = {
        {"half-written: cut inside a text", textCut, lineOfLastByte(textCut) + "a quote is not closed"},
        {"half-written: cut inside a number", numberCut,
         lineOfLastByte(numberCut) + "a dword is not written as exactly 8 hex digits"},
        {"nothing written", "", "the file is empty"},
        // What some file systems leave of a file whose write a power cut interrupted.
        {"zeros", std::string(used.size(), '\0'),
         "line 1: the first line is not \"Windows Registry Editor Version 5.00\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempFolder userFolder;
        test::makeRuntimeFolder(userFolder);
        const std::string settingsFile = userFolder.file("config/Quellix/settings.reg");
        std::filesystem::create_directories(userFolder.file("config/Quellix"));
        test::writeFileBytes(settingsFile, c.bytes);

        ProgramRun run(programFolder, userFolder, "boxes.log");
        ASSERT_TRUE(test::startsToldAndRunsOn(run, programFolder, userFolder));

        EXPECT_EQ(run.messages(), "Quellix\tThe settings file \"" + settingsFile + "\" could not be read (" + c.fault +
                                      "); it was kept as \"" + settingsFile +
                                      ".damaged\" and Quellix starts with default settings.\nQuellix\t\n");
        EXPECT_TRUE(test::readFileBytes(settingsFile + ".damaged") == c.bytes);
        // What the end of the run wrote in its place (the layout) is whole, so a later start
        // finds no damaged file again.
        const SettingsStore written(settingsFile);
        EXPECT_FALSE(written.loadProblem());
        EXPECT_EQ(written.readNumber("Software\\Quellix", "FormVersion"), 0U);
    }
}

} // namespace
} // namespace quellix
