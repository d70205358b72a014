// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>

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

} // namespace quellix::test
