// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>
#include <string>

namespace quellix::app {

// The two questions the program answers on standard output without opening a window:
// "--help" (or "-h") and "--version". `arguments` excludes the program name; the first of
// them that is asked decides. Any other command line starts the program as usual, since no
// other argument changes anything: nullopt.
std::optional<std::string> commandLineAnswer(std::span<const char* const> arguments);

} // namespace quellix::app
