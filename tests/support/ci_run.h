// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdlib>
#include <string_view>

namespace quellix::test {

// Whether this is a CI run (CI=true), whose setup installs every test server
// (scripts/install-deps): there a missing one is an error rather than a reason to skip.
inline bool testServersRequired()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

} // namespace quellix::test
