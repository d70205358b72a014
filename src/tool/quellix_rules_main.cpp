// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/rules_tool.h"

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char* argv[])
{
    // Texts are bytes: no locale conversion on the way in or out.
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // imap-check reads a password straight from the descriptor, past std::cin's buffer.
    return quellix::tool::runRulesTool(args, std::cin, std::cout, std::cerr, STDIN_FILENO);
}
