// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/file_contents.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::test {

// The file's bytes, or an empty string when it cannot be opened.
inline std::string readFileBytes(const std::string& path)
{
    return fileContents(path);
}

// Makes `bytes` the whole of the file at `path`; a failure fails the test and it goes on.
inline void writeFileBytes(const std::string& path, std::string_view bytes)
{
    try {
        writeFileContents(path, bytes);
    } catch (const std::runtime_error& error) {
        ADD_FAILURE() << error.what();
    }
}

// The lines of a text whose lines end in CR LF, as the log writes them; a last line
// without its CR LF counts too.
inline std::vector<std::string> crlfLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The regular files under `folder`, at any depth, that hold `bytes`: where a secret that
// should be in no file was written after all.
inline std::vector<std::string> filesHolding(const std::string& folder, std::string_view bytes)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && readFileBytes(entry.path()).find(bytes) != std::string::npos)
            found.push_back(entry.path());
    }
    return found;
}

// A fixture file beside the test that uses it (QUELLIX_TEST_FIXTURES names the folder).
inline std::string readFixture(const std::string& name)
{
    const std::string path = std::string(QUELLIX_TEST_FIXTURES) + "/" + name;
    EXPECT_TRUE(std::ifstream(path).good()) << path;
    return readFileBytes(path);
}

} // namespace quellix::test
