// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/browser_opening.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>

// Starts xdg-open as a child process that gets the address as its one argument and inherits this
// program's environment, which posix_spawnp takes from here.
extern char** environ;

namespace quellix::tool {

std::string openInBrowser(const std::string& address)
{
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return "no memory to start xdg-open";
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null",
                                         descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    char program[] = "xdg-open";
    char* const argv[] = {program, const_cast<char*>(address.c_str()), nullptr};
    pid_t child = -1;
    // The error number is returned, not left in errno, so the message below is made from `failed`.
    // Success means only that the child was started.
    const int failed = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return std::string("xdg-open could not be started: ") + std::strerror(failed);
    return {};
}

} // namespace quellix::tool
