// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace quellix::test {

// The ordinary user a test acts as when it runs as root: root passes every permission check,
// so what another user may or may not do shows only in a process that has become one.
inline constexpr uid_t kUserNobody = 65534;

// In the calling (forked child) process: becomes user and group nobody for good, with no
// other groups. Returns an empty text on success, otherwise why not. Needs root.
inline std::string becomeUserNobody()
{
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kUserNobody, kUserNobody, kUserNobody) != 0 ||
        ::setresuid(kUserNobody, kUserNobody, kUserNobody) != 0)
        return std::string("becoming user nobody: ") + std::strerror(errno);
    return {};
}

} // namespace quellix::test
