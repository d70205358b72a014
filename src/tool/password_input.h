// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/secret_text.h"

#include <iosfwd>
#include <optional>
#include <string_view>

namespace quellix::tool {

// The first line of `descriptor` (without its LF), read a byte at a time straight into the
// secret, so that no buffer keeps a copy and nothing after the line is taken from the input.
// On a terminal the line is asked for: `prompt` is shown there and what is typed is not
// echoed; the terminal's mode comes back afterwards, also when SIGINT, SIGTERM, SIGHUP or
// SIGQUIT ends the program meanwhile (it then dies of the signal as it would have). Nothing
// when the input ends before any byte; throws std::runtime_error when it cannot be read.
std::optional<text::SecretText> readPasswordLine(int descriptor, std::string_view prompt);

// The same from a stream, which has no terminal: for a run inside another program.
std::optional<text::SecretText> readPasswordLine(std::istream& in);

} // namespace quellix::tool
