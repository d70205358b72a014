// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace quellix::browser {

// The two environment variables through which the engine's sandbox can be switched off:
// QTWEBENGINE_DISABLE_SANDBOX (set to anything at all, it turns the sandbox off) and
// QTWEBENGINE_CHROMIUM_FLAGS (the engine's own switches, blank-separated, double quotes
// grouping). Nullopt: the variable is not set.
struct EngineEnvironment {
    std::optional<std::string> disableSandbox;
    std::optional<std::string> chromiumFlags;
};

// What the two variables must be for a program run as `effectiveUser`, given what it
// inherited. Root gets the sandbox switched off, since the engine refuses to start as root
// with it; the inherited switches stay. Any other user gets the sandbox on whatever the
// environment says: no QTWEBENGINE_DISABLE_SANDBOX, and the switches without those that turn
// the sandbox or a part of it off (the others kept as written). The switches are then always
// set, even when none are left, because the engine takes switches from the program's command
// line (after "--webEngineArgs") only while QTWEBENGINE_CHROMIUM_FLAGS is not set.
EngineEnvironment engineEnvironmentFor(uid_t effectiveUser, const EngineEnvironment& inherited);

// Must run before the application object is made: puts engineEnvironmentFor(this process's
// effective user, this environment) into the environment.
void prepareEngineEnvironment();

} // namespace quellix::browser
