// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quellix {
namespace {

using app::commandLineAnswer;

// Checks the command line's answers at two levels: the function itself over a table of arguments,
// then the built program, whose output must be the same text. Both expected texts come from the
// function under test, so the table only tells which answer is given, and the checks after it pin
// down each text's first line. They are read before any test runs, and both options must have an
// answer by then.
const std::string kHelp = *commandLineAnswer(std::vector<const char*>{"--help"});
const std::string kVersion = *commandLineAnswer(std::vector<const char*>{"--version"});

TEST(CommandLine, OnlyHelpAndVersionAreAnsweredAndTheFirstAskedDecides)
{
    const struct {
        std::vector<const char*> arguments;
        std::optional<std::string> answer;
    } cases[] = {
        {{"--help"}, kHelp},
        {{"-h"}, kHelp},
        {{"--version"}, kVersion},
        {{"--version", "--help"}, kVersion},
        {{"-platform", "offscreen", "--help"}, kHelp},
        {{}, std::nullopt},
        {{"--verbose"}, std::nullopt},
        {{"-help"}, std::nullopt},
        {{"--VERSION"}, std::nullopt},
        {{"--version=1"}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Names the failing case by its arguments.
        std::string line;
        for (const char* argument : c.arguments)
            line += std::string(argument) + " ";
        EXPECT_EQ(commandLineAnswer(c.arguments), c.answer) << line;
    }
    // Only the first line is compared, so the rest of the help can change freely.
    EXPECT_EQ(kHelp.substr(0, kHelp.find('\n')), "Usage: quellix [--help | --version]");
    EXPECT_EQ(kVersion.substr(0, kVersion.find('\n')), "quellix " QUELLIX_VERSION);
}

TEST(CommandLine, TheProgramAnswersOnStandardOutputWithoutADisplay)
{
    // Nothing to show a window on: a program that went on to start would fail.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The platform variable goes too: a value such as "offscreen" would let the program start
    // without a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    for (const auto& [option, answer] : {std::pair{"--help", kHelp}, std::pair{"--version", kVersion}}) {
        SCOPED_TRACE(option);
        const test::ToolRun run = test::runTool({QStringLiteral(QUELLIX_PROGRAM), QString::fromLatin1(option)},
                                                environment);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, answer);
        EXPECT_EQ(run.err, "");
    }
}

} // namespace
} // namespace quellix
