// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The memory of this process and of every process below it (the browser engine's helpers),
// read from /proc: what a long run reports as it goes. Measurement only; tests never assert
// on the figures.
#include "support/file_bytes.h"
#include "support/process_status.h"

#include <sys/types.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::test {

struct ProcessMemory {
    pid_t pid = 0;
    pid_t parent = 0;
    std::string program; // the file name of its program, from its command line
    // The value of its "--type=" argument (the engine's helpers), or "". A process forked from
    // another without a program of its own (the engine's zygote forks its renderers) keeps the
    // command line, and so the role, of the one it was forked from.
    std::string role;
    std::uint64_t residentKb = 0;     // VmRSS: every page it has in memory, shared ones too
    std::uint64_t proportionalKb = 0; // Pss: shared pages split among their sharers
};

namespace process_memory_detail {

// The number after "<field>:" in a /proc status-like text, in kB; nullopt without one.
inline std::optional<std::uint64_t> fieldKb(std::string_view text, std::string_view field)
{
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with(field) || line.size() == field.size() || line[field.size()] != ':')
            continue;
        line.remove_prefix(field.size() + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        std::uint64_t value = 0;
        const auto [next, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (error != std::errc() || next == line.data())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace process_memory_detail

// Memory figures of one process; nullopt when it is gone (or not readable).
inline std::optional<ProcessMemory> processMemory(pid_t pid)
{
    using namespace process_memory_detail;
    const std::string folder = "/proc/" + std::to_string(pid) + "/";
    const auto resident = fieldKb(readFileBytes(folder + "status"), "VmRSS");
    if (!resident)
        return std::nullopt;
    ProcessMemory memory;
    memory.pid = pid;
    if (const auto status = processStatus(pid))
        memory.parent = status->parent;
    memory.residentKb = *resident;
    memory.proportionalKb = fieldKb(readFileBytes(folder + "smaps_rollup"), "Pss").value_or(0);
    // The command line: arguments each ended by a NUL.
    const std::string commandLine = readFileBytes(folder + "cmdline");
    for (std::size_t at = 0; at < commandLine.size();) {
        std::size_t end = commandLine.find('\0', at);
        if (end == std::string::npos)
            end = commandLine.size();
        const std::string_view argument(commandLine.data() + at, end - at);
        if (at == 0)
            memory.program = std::filesystem::path(argument).filename().string();
        else if (argument.starts_with("--type="))
            memory.role = std::string(argument.substr(7));
        at = end + 1;
    }
    return memory;
}

// Every process below `root` (its children, their children and so on), as it stands now.
inline std::vector<ProcessMemory> descendantsOf(pid_t root)
{
    std::multimap<pid_t, pid_t> children;
    for (const ProcessStatus& status : allProcesses())
        children.emplace(status.parent, status.pid);
    std::vector<ProcessMemory> found;
    std::vector<pid_t> waiting{root};
    while (!waiting.empty()) {
        const pid_t parent = waiting.back();
        waiting.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            waiting.push_back(it->second);
            if (auto memory = processMemory(it->second))
                found.push_back(std::move(*memory));
        }
    }
    return found;
}

} // namespace quellix::test
