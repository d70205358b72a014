// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>
#include <cstddef>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace quellix::test {

// Everything `fd` gives until its end (or an error), a read cut short by a signal taken up again.
inline std::string readToEnd(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// What `fd` gives until a line break came, its end, or `timeoutMilliseconds` without a byte:
// a helper program that prints one line once it is ready (an address, a display number). The
// text ends with the line break only when the whole line came.
inline std::string readFirstLine(int fd, int timeoutMilliseconds)
{
    std::string text;
    pollfd waiting{fd, POLLIN, 0};
    while (text.find('\n') == std::string::npos && ::poll(&waiting, 1, timeoutMilliseconds) > 0) {
        char bytes[256];
        const ssize_t got = ::read(fd, bytes, sizeof bytes);
        if (got <= 0)
            break;
        text.append(bytes, static_cast<std::size_t>(got));
    }
    return text;
}

} // namespace quellix::test
