// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/engine_environment.h"

#include "text/ascii_case.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quellix::browser {
namespace {

constexpr const char* kDisableSandboxVariable = "QTWEBENGINE_DISABLE_SANDBOX";
constexpr const char* kChromiumFlagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";

// The engine's switches that leave its pages' processes, or its drawing process, without the
// sandbox: switched off outright or in part, or pages run inside the main process or started
// without the helper process that puts them into the sandbox.
constexpr std::array<std::string_view, 7> kSandboxOffSwitches = {"no-sandbox",
                                                                 "disable-seccomp-filter-sandbox",
                                                                 "disable-namespace-sandbox",
                                                                 "disable-gpu-sandbox",
                                                                 "no-zygote",
                                                                 "no-zygote-sandbox",
                                                                 "single-process"};

// The switches as the engine reads them from the variable: split at blanks, a stretch in
// double quotes keeping its blanks and losing its quotes.
std::vector<std::string> splitSwitches(std::string_view flags)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (const char c : flags) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ' ' && !quoted) {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// A switch may start with "--" or "-" and carry a value after "=". One spelled in capitals
// is dropped too: whether the engine would take it or not, leaving it out costs nothing.
bool turnsTheSandboxOff(std::string_view word)
{
    if (word.substr(0, 2) == "--")
        word.remove_prefix(2);
    else if (word.substr(0, 1) == "-")
        word.remove_prefix(1);
    else
        return false;
    const std::string name = text::lowerAscii(word.substr(0, word.find('=')));
    return std::find(kSandboxOffSwitches.begin(), kSandboxOffSwitches.end(), name) != kSandboxOffSwitches.end();
}

std::string withoutSandboxOffSwitches(const std::string& flags)
{
    const std::vector<std::string> words = splitSwitches(flags);
    if (std::none_of(words.begin(), words.end(), turnsTheSandboxOff))
        return flags;
    std::string kept;
    for (const std::string& word : words) {
        if (turnsTheSandboxOff(word))
            continue;
        if (!kept.empty())
            kept += ' ';
        // A word with a blank goes back in quotes, so that it is read back as one switch.
        kept += word.find(' ') == std::string::npos ? word : '"' + word + '"';
    }
    return kept;
}

std::optional<std::string> variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void setVariable(const char* name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

} // namespace

EngineEnvironment engineEnvironmentFor(uid_t effectiveUser, const EngineEnvironment& inherited)
{
    if (effectiveUser == 0)
        return {std::string("1"), inherited.chromiumFlags};
    return {std::nullopt, withoutSandboxOffSwitches(inherited.chromiumFlags.value_or(""))};
}

void prepareEngineEnvironment()
{
    const EngineEnvironment prepared = engineEnvironmentFor(::geteuid(), {variable(kDisableSandboxVariable),
                                                                          variable(kChromiumFlagsVariable)});
    setVariable(kDisableSandboxVariable, prepared.disableSandbox);
    setVariable(kChromiumFlagsVariable, prepared.chromiumFlags);
}

} // namespace quellix::browser
