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

// Runs the command line `args` (without the program name) with `input` as its standard input,
// reading pages through `layouts` alone (none unless given: the user's own layout files must
// not change what a test sees).
inline ToolRun runTool(std::vector<std::string> args, const std::string& input = {},
                       const mailpage::LayoutCatalog& layouts = {})
{
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = runRulesTool(args, in, out, err, -1, [&layouts] { return layouts; });
    return {status, out.str(), err.str()};
}

} // namespace quellix::tool
