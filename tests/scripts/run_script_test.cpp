// SPDX-License-Identifier: GPL-3.0-or-later
// scripts/run is the README's first command: every program of the build that the README's
// commands then run is one it builds.
#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace quellix {
namespace {

const std::string kSourceDir = QUELLIX_SOURCE_DIR;

// The targets named after --target in the script's build command.
std::set<std::string> builtTargets(const std::string& script)
{
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("scripts/build ") && line.find(" --target ") != std::string::npos) {
            std::istringstream words(line.substr(line.find(" --target ") + 10));
            std::set<std::string> targets;
            for (std::string word; words >> word;)
                targets.insert(word);
            return targets;
        }
    }
    return {};
}

// The programs run from build/program/ in the README's fenced command blocks.
std::set<std::string> programsRunFromTheBuild(const std::string& readme)
{
    std::set<std::string> programs;
    std::istringstream lines(readme);
    bool inBlock = false;
    const std::regex program(R"(build/program/([A-Za-z0-9_-]+)(?![A-Za-z0-9_./-]))");
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("```")) {
            inBlock = !inBlock;
            continue;
        }
        if (!inBlock)
            continue;
        for (std::sregex_iterator it(line.begin(), line.end(), program), end; it != end; ++it)
            programs.insert((*it)[1]);
    }
    return programs;
}

TEST(RunScript, BuildsEveryProgramTheReadmesCommandsRunFromTheBuild)
{
    const std::set<std::string> built = builtTargets(test::readFileBytes(kSourceDir + "/scripts/run"));
    ASSERT_TRUE(built.contains("quellix")) << "no build command found in scripts/run";
    const std::set<std::string> run = programsRunFromTheBuild(test::readFileBytes(kSourceDir + "/README.md"));
    // The demo's rules are written with the tool, so the README runs it at least.
    ASSERT_TRUE(run.contains("quellix-rules"));
    for (const std::string& name : run)
        EXPECT_TRUE(built.contains(name)) << name << " is run by the README but not built by scripts/run";
}

} // namespace
} // namespace quellix
