// SPDX-License-Identifier: GPL-3.0-or-later
// scripts/check-format, which CI runs, fails on a change whose own C++ lines are not in the
// code style and passes one whose lines are, whatever the lines around them look like.
#include "support/command_output.h"
#include "support/file_contents.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quellix {
namespace {

const std::string kSourceDir = QUELLIX_SOURCE_DIR;

// A function in the code style, with one line before it that is not (an older line the
// changes below leave alone).
constexpr const char* kSample = "int   older = 1;\n"
                                "\n"
                                "int sum(int a, int b)\n"
                                "{\n"
                                "    return a + b;\n"
                                "}\n";

// A git repository holding the script, its settings and a sample source on `main`.
class SampleRepository {
public:
    SampleRepository()
    {
        std::filesystem::create_directories(folder_.file("scripts/lib"));
        std::filesystem::create_directories(folder_.file("src"));
        std::filesystem::create_directories(folder_.file("share"));
        for (const char* file : {".clang-format", "scripts/check-format", "scripts/lib/clang-format.sh"})
            std::filesystem::copy_file(kSourceDir + "/" + file, folder_.file(file));
        test::writeFileContents(folder_.file("src/sample.cpp"), kSample);
        git({"init", "-q", "-b", "main"});
        commitAll("the sample");
    }

    test::CommandOutput git(const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> command = {
            "git", "-C", folder_.path(), "-c", "user.name=Test", "-c", "user.email=t@example.org"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return test::commandOutput(command);
    }

    void commitAll(const std::string& message) const
    {
        ASSERT_EQ(git({"add", "-A"}).exitCode, 0);
        const test::CommandOutput commit = git({"-c", "commit.gpgsign=false", "commit", "-q", "-m", message});
        ASSERT_EQ(commit.exitCode, 0) << commit.text;
    }

    // Adds `line` after the function's body in `file` (the sample, or a new file).
    void append(const std::string& file, const std::string& line) const
    {
        const std::string path = folder_.file(file);
        const std::string before = std::filesystem::exists(path) ? test::fileContents(path) : std::string();
        test::writeFileContents(path, before + line + "\n");
    }

    test::CommandOutput checkFormat() const { return test::commandOutput({folder_.file("scripts/check-format")}); }

private:
    test::TempFolder folder_;
};

bool clangFormat14Installed()
{
    return test::commandOutput({"clang-format-14", "--version"}).exitCode == 0 ||
           test::commandOutput({"clang-format", "--version"}).text.find("version 14.") != std::string::npos;
}

struct ChangeCase {
    const char* name;
    const char* file;
    const char* line;
    bool onBranch;  // committed on a branch off main; else committed on main itself
    bool committed; // else left in the working tree
    bool passes;
};

class CheckFormat : public testing::TestWithParam<ChangeCase> {};

TEST_P(CheckFormat, JudgesTheChangedLinesOnly)
{
    if (!clangFormat14Installed())
        GTEST_SKIP() << "clang-format 14 is not installed (scripts/install-deps installs it)";
    const ChangeCase& change = GetParam();
    SampleRepository repository;
    if (change.onBranch) {
        ASSERT_EQ(repository.git({"checkout", "-q", "-b", "change"}).exitCode, 0);
    }
    repository.append(change.file, change.line);
    if (change.committed)
        repository.commitAll("a change");

    const test::CommandOutput result = repository.checkFormat();
    if (change.passes) {
        EXPECT_EQ(result.exitCode, 0) << result.text;
    } else {
        EXPECT_EQ(result.exitCode, 1) << result.text;
        EXPECT_NE(result.text.find(change.file), std::string::npos) << result.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CheckFormat,
    testing::Values(ChangeCase{"BadLineOnABranch", "src/sample.cpp", "int   added = 2;", true, true, false},
                    ChangeCase{"GoodLineBesideAnOldBadOne", "src/sample.cpp", "int added = 2;", true, true, true},
                    ChangeCase{"BadLineOnMainsLastCommit", "src/sample.cpp", "int   added = 2;", false, true, false},
                    ChangeCase{"BadLineNotYetCommitted", "src/sample.cpp", "int   added = 2;", true, false, false},
                    ChangeCase{"BadLineInANewHeader", "src/added.h", "int   added = 2;", true, true, false},
                    ChangeCase{"BadLineOutsideTheCode", "share/sample.cpp", "int   added = 2;", true, true, true}),
    [](const testing::TestParamInfo<ChangeCase>& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace quellix
