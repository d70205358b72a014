// SPDX-License-Identifier: GPL-3.0-or-later
// Every run of the tests by a script fails when it finds no tests: a test folder whose tests
// vanished (a glob that stopped matching, a folder dropped from the build) must not pass as
// a green run.
#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quellix {
namespace {

struct ShellCommand {
    std::string file; // relative to the source folder
    std::string text; // continuation lines joined
};

// The commands of the shell scripts in `folder` that call ctest, comments left out.
std::vector<ShellCommand> ctestCalls(const std::string& folder)
{
    std::vector<ShellCommand> calls;
    const std::string path = std::string(QUELLIX_SOURCE_DIR) + "/" + folder;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = folder + "/" + entry.path().filename().string();
        std::istringstream lines(test::readFileBytes(entry.path().string()));
        std::string command;
        for (std::string line; std::getline(lines, line);) {
            const auto first = line.find_first_not_of(" \t");
            if (command.empty() && (first == std::string::npos || line[first] == '#'))
                continue;
            const bool continues = line.ends_with('\\');
            command += continues ? line.substr(0, line.size() - 1) : line;
            if (continues)
                continue;
            std::istringstream words(command);
            for (std::string word; words >> word;) {
                if (word == "ctest") {
                    calls.push_back({name, command});
                    break;
                }
            }
            command.clear();
        }
    }
    return calls;
}

TEST(CtestCalls, EveryScriptThatRunsTheTestsFailsWhenThereAreNone)
{
    std::set<std::string> callers;
    for (const std::string folder : {"scripts", ".ci"}) {
        for (const ShellCommand& call : ctestCalls(folder)) {
            callers.insert(call.file);
            EXPECT_NE(call.text.find(" --no-tests=error"), std::string::npos) << call.file << ": " << call.text;
        }
    }
    // The search itself still finds the callers it must.
    EXPECT_TRUE(callers.contains("scripts/test"));
    EXPECT_TRUE(callers.contains("scripts/sanitize"));
}

} // namespace
} // namespace quellix
