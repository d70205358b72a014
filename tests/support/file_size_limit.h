// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quellix::test {

// A limit on the size of any file the process writes (RLIMIT_FSIZE), with the signal that a
// write past it raises ignored, so that the write fails with EFBIG instead of ending the
// process: a full disk that stops root as it stops any user. It holds for the whole process,
// all its threads, for the life of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &oldLimit_) != 0) {
            failure_ = std::string("getrlimit: ") + std::strerror(errno);
            return;
        }
        const rlimit limit{bytes, oldLimit_.rlim_max};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            failure_ = std::string("setrlimit: ") + std::strerror(errno);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit()
    {
        if (failure_.empty())
            ::setrlimit(RLIMIT_FSIZE, &oldLimit_);
        std::signal(SIGXFSZ, oldHandler_);
    }

    // Empty when the limit holds.
    const std::string& failure() const { return failure_; }

private:
    rlimit oldLimit_{};
    void (*oldHandler_)(int) = nullptr;
    std::string failure_;
};

// Runs `body` in a forked child whose files may grow to `bytes` and no further, with the
// limit's signal left to end it (and no core dump): a process killed partway through a write,
// at a byte of the test's choosing. True when the child ended by that signal.
inline bool endsByTheFileSizeLimit(rlim_t bytes, const std::function<void()>& body)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const rlimit noCore{0, 0};
        const rlimit limit{bytes, RLIM_INFINITY};
        std::signal(SIGXFSZ, SIG_DFL);
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        try {
            body();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

} // namespace quellix::test
