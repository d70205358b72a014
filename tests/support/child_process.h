// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/descriptor_reading.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace quellix::test {

// Runs `body` in a forked child and returns the text it reported. The child leaves through
// _exit, so the limits, mounts and user it takes on stay its own and the parent's
// temporary folders are not removed by it.
inline std::string reportFromChild(const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
        std::string report;
        try {
            report = body();
        } catch (const std::exception& error) {
            report = std::string("unexpected exception: ") + error.what();
        } catch (...) {
            report = "unexpected exception";
        }
        std::string_view rest = report;
        while (!rest.empty()) {
            const ssize_t written = ::write(fds[1], rest.data(), rest.size());
            if (written <= 0)
                break;
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report = readToEnd(fds[0]);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status))
        report += " (child did not exit normally)";
    return report;
}

} // namespace quellix::test
