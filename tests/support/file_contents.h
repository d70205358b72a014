// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whole files read and written without GoogleTest, for the test servers that a benchmark
// program runs too.
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quellix::test {

// The file's bytes, or an empty string when it cannot be opened.
inline std::string fileContents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Makes `bytes` the whole of the file at `path`; throws std::runtime_error when it cannot.
inline void writeFileContents(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good())
        throw std::runtime_error("could not write " + path);
}

} // namespace quellix::test
