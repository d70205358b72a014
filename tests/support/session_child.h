// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace quellix::test {

// Forks a child for a test's server: in a session (and so a process group) of its own, and
// sent SIGTERM when the test process dies. Gives what fork() gives: the child's id in the
// parent, 0 in the child, -1 when there is no child.
inline pid_t forkIntoOwnSession()
{
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The test process died before the line above: nobody would stop this server.
        if (::getppid() != parent)
            ::_exit(1);
    }
    return child;
}

// Stops the server that `leader` (a forkIntoOwnSession() child) leads: SIGTERM to it, and
// should it not be done within 10 s, SIGKILL to its whole session; waits for it either way.
inline void stopSessionLeader(pid_t leader)
{
    ::kill(leader, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(leader, &status, WNOHANG) != leader) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(-leader, SIGKILL);
            while (::waitpid(leader, &status, 0) < 0 && errno == EINTR) {
            }
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace quellix::test
