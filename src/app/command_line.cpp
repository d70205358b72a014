// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <string_view>

namespace quellix::app {
namespace {

// Ends in a newline because runQuellix prints the answer with fputs, which adds none.
constexpr std::string_view kHelp =
    "Usage: quellix [--help | --version]\n"
    "\n"
    "Removes spam from a webmail inbox: shows the mail site's pages in a browser, judges every\n"
    "message of the inbox page against four rule lists that you keep, and deletes the spam, on\n"
    "demand or every few minutes. Without an option it opens its window; any other argument\n"
    "is ignored.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "\n"
    "Files:\n"
    "  The rule files (spam_list.dat, not_spam_list.dat, friends.dat, not_friends.dat) and\n"
    "  log.txt live beside the program when its start page is there and you may write its\n"
    "  folder. Otherwise, as when installed for all users, they live in\n"
    "  $XDG_DATA_HOME/quellix/ (~/.local/share/quellix/ by default), and the start page and\n"
    "  help are read from the installation's share/quellix/. \"Tools\" shows the folder.\n"
    "  Settings and day counters: $XDG_CONFIG_HOME/Quellix/settings.reg\n"
    "  (~/.config/Quellix/settings.reg by default).\n"
    "\n"
    "Environment:\n"
    "  QUELLIX_USER_FOLDER  a full path: keep the rule files and the log there instead\n"
    "\n"
    "quellix-rules(1) exports, imports and tries out the rule files; see also quellix(1).\n";

// QUELLIX_VERSION must expand to a string literal: the compiler joins it with its neighbours into
// one text.
constexpr std::string_view kVersion =
    "quellix " QUELLIX_VERSION "\n"
    "Copyright (C) the Quellix developers\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

} // namespace

// Goes through the arguments from left to right and returns at the first match, so "--version
// --help" prints the version and "x -h" still prints the help. An empty span gives nullopt.
std::optional<std::string> commandLineAnswer(std::span<const char* const> arguments)
{
    // Each pointer becomes a view measured up to its terminating zero, so none may be null.
    for (const std::string_view argument : arguments) {
        // The whole argument must match, case included: "--help=all" or "-H" is passed over like
        // any unknown argument.
        if (argument == "--help" || argument == "-h")
            return std::string(kHelp);
        if (argument == "--version")
            return std::string(kVersion);
    }
    // With nullopt, runQuellix goes on to set up the engine environment and the QApplication; an
    // answer makes it print and return before either.
    return std::nullopt;
}

} // namespace quellix::app
