// SPDX-License-Identifier: GPL-3.0-or-later
// The README's commands that write the demo mailbox's rules with quellix-rules, run as a user
// pastes them into a shell at the top of the source tree after scripts/run.
#include "rules/rule_file.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace quellix {
namespace {

// The fenced block of `readme` whose first line starts with `opening`, without its fences.
std::string commandBlock(const std::string& readme, const std::string& opening)
{
    std::istringstream lines(readme);
    std::string block;
    bool inBlock = false;
    for (std::string line; std::getline(lines, line);) {
        if (!inBlock) {
            inBlock = line.starts_with(opening);
            if (!inBlock)
                continue;
        } else if (line.starts_with("```")) {
            return block;
        }
        block += line + '\n';
    }
    return {};
}

TEST(ReadmeDemoRules, TheCommandsWriteTheRulesTheReadmeNames)
{
    const std::string block = commandBlock(test::readFileBytes(std::string(QUELLIX_SOURCE_DIR) + "/README.md"),
                                           "rules=build/program/quellix-rules ");
    ASSERT_FALSE(block.empty()) << "the README's block of the demo's rules is gone";

    // A tree whose build/program holds this build's tool, and a home of the test's own.
    const test::TempFolder tree;
    std::filesystem::create_directories(tree.file("build"));
    std::filesystem::create_directory_symlink(std::filesystem::path(QUELLIX_RULES_BINARY).parent_path(),
                                              tree.file("build/program"));
    test::writeFileBytes(tree.file("commands.sh"), block);
    const std::string command = "cd '" + tree.path() + "' && env -u XDG_DATA_HOME HOME='" + tree.file("home") +
                                "' bash -euo pipefail commands.sh";
    ASSERT_EQ(std::system(command.c_str()), 0) << block;

    const std::string folder = tree.file("home/.local/share/quellix/");
    const auto onDisk = [&folder](const char* name) {
        RuleList list;
        loadRuleFile(list, folder + name);
        return list;
    };
    EXPECT_EQ(onDisk("spam_list.dat"),
              (RuleList{{"cheap", false}, {"viagra", false}, {"winner", false}, {"casino", false}}));
    EXPECT_EQ(onDisk("friends.dat"), (RuleList{{"Alice Martin", true}}));
    EXPECT_EQ(onDisk("not_friends.dat"), (RuleList{{"Pharma Deals", true}}));
    EXPECT_FALSE(std::filesystem::exists(folder + "not_spam_list.dat"));
}

} // namespace
} // namespace quellix
