// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Processes as /proc shows them now: their state, parent and process group.
#include "support/file_contents.h"

#include <sys/types.h>

#include <charconv>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace quellix::test {

struct ProcessStatus {
    pid_t pid = 0;
    char state = 0; // 'R', 'S', … and 'Z' for one that ended and was not collected yet
    pid_t parent = 0;
    pid_t group = 0;
};

// From /proc/PID/stat, which is "pid (comm) state ppid pgrp ...": the name may hold blanks and
// parentheses of its own, so the fields are counted from the last ')'. nullopt when it is gone.
inline std::optional<ProcessStatus> processStatus(pid_t pid)
{
    const std::string stat = fileContents("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size())
        return std::nullopt;
    std::istringstream rest(stat.substr(close + 2));
    ProcessStatus status;
    status.pid = pid;
    long parent = 0;
    long group = 0;
    if (!(rest >> status.state >> parent >> group))
        return std::nullopt;
    status.parent = static_cast<pid_t>(parent);
    status.group = static_cast<pid_t>(group);
    return status;
}

// Every process there is now.
inline std::vector<ProcessStatus> allProcesses()
{
    std::vector<ProcessStatus> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        pid_t pid = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (error != std::errc() || end != name.data() + name.size())
            continue;
        if (auto status = processStatus(pid))
            found.push_back(*status);
    }
    return found;
}

// The processes of process group `group`, collected or not.
inline std::vector<ProcessStatus> processesInGroup(pid_t group)
{
    std::vector<ProcessStatus> found;
    for (const ProcessStatus& status : allProcesses())
        if (status.group == group)
            found.push_back(status);
    return found;
}

} // namespace quellix::test
