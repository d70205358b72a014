// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace quellix::test {

// Takes from the calling thread, for the life of the object, the capabilities that let root
// pass over permission bits: CAP_DAC_OVERRIDE (write and read any file), CAP_DAC_READ_SEARCH
// (read any file and folder) and CAP_FOWNER (act as any file's owner). Without them root
// meets a read-only file or a folder it may not write as an ordinary user does, so the
// program's own checks refuse as they would for the user. They leave only the effective set
// and stay permitted, so they come back at the end. Capabilities belong to one thread: the
// browser engine's threads keep theirs. For a thread that holds none of them (an ordinary
// user) this does nothing.
class WithoutFileCapabilities {
public:
    WithoutFileCapabilities()
    {
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            throw std::system_error(errno, std::generic_category(), "capget");
        __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3] = {saved_[0], saved_[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
        changed_ = reduced[0].effective != saved_[0].effective || reduced[1].effective != saved_[1].effective;
        if (changed_ && ::syscall(SYS_capset, &header_, reduced) != 0)
            throw std::system_error(errno, std::generic_category(), "capset");
    }
    WithoutFileCapabilities(const WithoutFileCapabilities&) = delete;
    WithoutFileCapabilities& operator=(const WithoutFileCapabilities&) = delete;
    ~WithoutFileCapabilities()
    {
        if (changed_)
            ::syscall(SYS_capset, &header_, saved_);
    }

private:
    // Pid 0: the calling thread.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3]{};
    bool changed_ = false;
};

} // namespace quellix::test
