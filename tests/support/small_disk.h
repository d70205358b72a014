// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <utility>

namespace quellix::test {

inline bool writeTextFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// A mount namespace of its own in which the caller may mount, with mounts that do not reach
// the namespace it came from. A forked child gets it as root or as an ordinary user (through
// a user namespace of its own). In a process with threads only root gets it, and then only
// the calling thread moves: the kernel refuses a user namespace to a threaded process.
// Returns an empty text on success, otherwise why not.
inline std::string enterOwnMountNamespace()
{
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    } else {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("unshare(CLONE_NEWUSER|CLONE_NEWNS): ") + std::strerror(errno);
        if (!writeTextFile("/proc/self/setgroups", "deny") ||
            !writeTextFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeTextFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return std::string("user namespace maps: ") + std::strerror(errno);
    }
    // Keep what is mounted here from showing in the namespace the tests run in.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("making mounts private: ") + std::strerror(errno);
    return {};
}

// A tiny disk (a tmpfs of `bytes`) over `folder`, seen by the calling thread alone, for the
// life of the object: the tests' way to fill a disk, which stops root's writes as it stops a
// user's. The thread takes a mount namespace of its own for it and comes back to the one it
// had (and to its working folder) at the end, so the rest of the process, the browser
// engine's threads included, never sees the disk. Needs root in a process with threads;
// failure() says why there is no disk, and then nothing changed.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, std::size_t bytes) : folder_(folder)
    {
        if (::geteuid() != 0) {
            failure_ = "only root may mount in a process with threads";
            return;
        }
        homeNamespace_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        workingFolder_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (homeNamespace_ < 0 || workingFolder_ < 0) {
            failure_ = std::string("keeping the way back: ") + std::strerror(errno);
            return;
        }
        if (std::string why = enterOwnMountNamespace(); !why.empty()) {
            failure_ = std::move(why);
            goHome();
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("quellix-test", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            failure_ = std::string("mounting a tmpfs: ") + std::strerror(errno);
            goHome();
            return;
        }
        mounted_ = true;
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
        goHome();
    }

    // Empty when the disk is there.
    const std::string& failure() const { return failure_; }

private:
    void goHome()
    {
        if (homeNamespace_ >= 0) {
            ::setns(homeNamespace_, CLONE_NEWNS);
            ::close(homeNamespace_);
            homeNamespace_ = -1;
        }
        // Entering a namespace moves the thread to its root folder.
        if (workingFolder_ >= 0) {
            [[maybe_unused]] const int ignored = ::fchdir(workingFolder_);
            ::close(workingFolder_);
            workingFolder_ = -1;
        }
    }

    std::string folder_;
    std::string failure_;
    int homeNamespace_ = -1;
    int workingFolder_ = -1;
    bool mounted_ = false;
};

} // namespace quellix::test
