// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace quellix {

// What tells other programs of the user's, quellix-rules above all, that Quellix runs and which
// folder its rule files are in: a file in the user's runtime folder, beside the lock of the one
// running copy, that names the copy's user folder and is locked (flock) for as long as the copy
// runs. The lock goes with the process, so a copy that crashed marks nothing.
class RunningCopyMark {
public:
    // Marks this process as the copy that runs for `userFolder`, in `runtimeFolder`. Without a
    // runtime folder, or where the mark cannot be made, nothing is marked: the program runs on.
    RunningCopyMark(const std::string& runtimeFolder, const std::string& userFolder);
    ~RunningCopyMark();
    RunningCopyMark(const RunningCopyMark&) = delete;
    RunningCopyMark& operator=(const RunningCopyMark&) = delete;

private:
    std::string path_;
    int descriptor_ = -1;
};

// The user folder of the copy that runs now, as its mark in `runtimeFolder` names it; none
// when no copy runs (no mark, or one that no running process holds).
std::optional<std::string> runningCopyFolder(const std::string& runtimeFolder);

} // namespace quellix
