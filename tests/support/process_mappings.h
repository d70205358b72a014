// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The memory mappings of this process as /proc/self/smaps lists them, and what a core dump
// of it would hold.
#include "support/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QUELLIX_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELLIX_TEST_ADDRESS_SANITIZER 1
#endif
#endif

namespace quellix::test {

// Why placesInDumpableMemory() cannot tell anything in this build, or "" when it can: the
// address sanitizer keeps freed memory unwiped on purpose, and maps terabytes of its own.
constexpr const char* memorySearchUnavailable()
{
#ifdef QUELLIX_TEST_ADDRESS_SANITIZER
    return "the address sanitizer keeps freed memory as it was and maps terabytes of its own";
#else
    return "";
#endif
}

struct ProcessMapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::string permissions; // "rw-p" and the like
    std::string name;        // a file, "[heap]", "[stack]", or empty
    bool dontDump = false;   // VmFlags "dd": left out of core dumps
};

inline std::vector<ProcessMapping> processMappings()
{
    std::vector<ProcessMapping> mappings;
    std::istringstream smaps(readFileBytes("/proc/self/smaps"));
    for (std::string line; std::getline(smaps, line);) {
        const std::size_t dash = line.find('-');
        const std::size_t blank = line.find(' ');
        if (dash != std::string::npos && blank != std::string::npos && dash < blank &&
            line.find_first_not_of("0123456789abcdef") == dash) {
            ProcessMapping mapping;
            mapping.start = std::stoull(line.substr(0, dash), nullptr, 16);
            mapping.end = std::stoull(line.substr(dash + 1, blank - dash - 1), nullptr, 16);
            std::istringstream fields(line.substr(blank + 1));
            std::string offset, device, inode;
            fields >> mapping.permissions >> offset >> device >> inode;
            std::getline(fields >> std::ws, mapping.name);
            mappings.push_back(std::move(mapping));
        } else if (line.starts_with("VmFlags:") && !mappings.empty()) {
            mappings.back().dontDump = (line + " ").find(" dd ") != std::string::npos;
        }
    }
    return mappings;
}

// The mapping that holds `address`; nullptr when none does.
inline const ProcessMapping* mappingHolding(const std::vector<ProcessMapping>& mappings, const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (const ProcessMapping& mapping : mappings) {
        if (at >= mapping.start && at < mapping.end)
            return &mapping;
    }
    return nullptr;
}

// Where `bytes` occur in memory that a core dump of this process would hold: every readable
// mapping not marked "dd", read through /proc/self/mem. The reading buffer is a mapping
// marked "dd" itself, so that what it copied is not found again. Names the mappings found in.
inline std::vector<std::string> placesInDumpableMemory(std::string_view bytes)
{
    std::vector<std::string> found;
    if (bytes.empty())
        return found;
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    constexpr std::size_t kChunk = 1 << 20;
    const std::size_t overlap = bytes.size() - 1;
    void* buffer = ::mmap(nullptr, kChunk + overlap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory < 0 || buffer == MAP_FAILED || ::madvise(buffer, kChunk + overlap, MADV_DONTDUMP) != 0) {
        found.push_back("(/proc/self/mem could not be read)");
        return found;
    }
    auto* chunk = static_cast<char*>(buffer);
    for (const ProcessMapping& mapping : processMappings()) {
        // The kernel's own pages for time and system calls are not the program's memory.
        if (mapping.dontDump || mapping.permissions.empty() || mapping.permissions[0] != 'r' ||
            mapping.name == "[vvar]" || mapping.name == "[vvar_vclock]" || mapping.name == "[vsyscall]")
            continue;
        for (std::uintptr_t at = mapping.start; at < mapping.end; at += kChunk) {
            const std::size_t length = std::min<std::uintptr_t>(kChunk + overlap, mapping.end - at);
            const ssize_t got = ::pread(memory, chunk, length, static_cast<off_t>(at));
            if (got > 0 && ::memmem(chunk, static_cast<std::size_t>(got), bytes.data(), bytes.size()) != nullptr) {
                found.push_back(mapping.name.empty() ? "(anonymous)" : mapping.name);
                break;
            }
        }
    }
    ::explicit_bzero(chunk, kChunk + overlap);
    ::munmap(buffer, kChunk + overlap);
    ::close(memory);
    return found;
}

// Where either half of `secret` is in memory a core dump would hold: a later write over part
// of a copy leaves the rest of it.
inline std::vector<std::string> placesOfEitherHalf(std::string_view secret)
{
    const std::size_t half = secret.size() / 2;
    std::vector<std::string> found = placesInDumpableMemory(secret.substr(0, half));
    for (std::string& place : placesInDumpableMemory(secret.substr(half)))
        found.push_back(std::move(place));
    return found;
}

} // namespace quellix::test
