// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tool/rules_tool.h"

#include <sstream>
#include <string>
#include <vector>

namespace quellix::tool {

// How one in-process call of the quellix-rules command line ended and what it wrote.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the command line `args` (without the program name) with `input` as its standard input.
inline ToolRun runTool(std::vector<std::string> args, const std::string& input = {})
{
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = runRulesTool(args, in, out, err);
    return {status, out.str(), err.str()};
}

} // namespace quellix::tool
