// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/descriptor_reading.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quellix::test {

// How a program run to its end went: its exit code (-1 when it could not start or did not
// exit normally) and what it wrote to its standard output and error, together.
struct CommandOutput {
    int exitCode = -1;
    std::string text;
};

// Runs `command` (the program, looked up in PATH, then its arguments) with standard input
// read from `inputFile`, or closed without one, and waits for its end.
inline CommandOutput commandOutput(const std::vector<std::string>& command, const std::string& inputFile = {})
{
    CommandOutput result;
    int fds[2];
    if (command.empty() || ::pipe(fds) != 0)
        return result;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(STDIN_FILENO);
        if (!inputFile.empty() && ::open(inputFile.c_str(), O_RDONLY) != STDIN_FILENO)
            ::_exit(126);
        std::vector<char*> arguments;
        for (const std::string& argument : command)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        ::execvp(arguments[0], arguments.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    result.text = readToEnd(fds[0]);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

} // namespace quellix::test
