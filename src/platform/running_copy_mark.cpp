// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/running_copy_mark.h"

#include "platform/file_io.h"
#include "platform/io_error.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

namespace quellix {
namespace {

constexpr std::string_view kMarkName = "Quellix.folder";

std::string markPath(const std::string& runtimeFolder)
{
    return runtimeFolder + "/" + std::string(kMarkName);
}

} // namespace

RunningCopyMark::RunningCopyMark(const std::string& runtimeFolder, const std::string& userFolder)
{
    if (runtimeFolder.empty())
        return;
    const std::string path = markPath(runtimeFolder);
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return;
    // Held for the whole run; a look that holds it for a moment is waited for.
    int locked = 0;
    do
        locked = ::flock(descriptor, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    // A folder's name is written whole by one write to a regular file, short of a full disk,
    // which leaves no mark.
    if (locked != 0 || ::ftruncate(descriptor, 0) != 0 ||
        ::write(descriptor, userFolder.data(), userFolder.size()) != static_cast<ssize_t>(userFolder.size())) {
        ::close(descriptor);
        return;
    }
    path_ = path;
    descriptor_ = descriptor;
}

RunningCopyMark::~RunningCopyMark()
{
    if (descriptor_ < 0)
        return;
    // Removed while still locked, so that no look finds it held by a copy that is ending.
    ::unlink(path_.c_str());
    ::close(descriptor_);
}

std::optional<std::string> runningCopyFolder(const std::string& runtimeFolder)
{
    if (runtimeFolder.empty())
        return std::nullopt;
    const int descriptor = ::open(markPath(runtimeFolder).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    // A shared lock can be had only while no copy holds the mark.
    const bool held = ::flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    std::optional<std::string> folder;
    if (held) {
        try {
            if (const auto mark = readWholeFile(markPath(runtimeFolder), ReadAccess::ReadOnly))
                folder = mark->bytes;
        } catch (const IoError&) {
            // Gone, or unreadable, just now: the copy that held it is ending.
        }
    }
    ::close(descriptor);
    return folder;
}

} // namespace quellix
