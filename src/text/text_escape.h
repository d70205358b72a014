// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Texts on one line: bytes as they are, except that a backslash, TAB, CR and
// LF become "\\", "\t", "\r" and "\n", so every text fits on one line of one column.
namespace quellix::text {

std::string escapeText(std::string_view text);

// The text an escaped form stands for; nullopt for an unknown escape, a lone trailing
// backslash, or a raw TAB, CR or LF (which an escaped form never holds).
std::optional<std::string> unescapeText(std::string_view escaped);

// escapeText's form, and besides every other C0 control byte and DEL as "\xHH" (two
// upper-case hex digits): texts printed for a terminal, which would act on those bytes (move
// the cursor, erase lines, retitle the window) instead of showing them.
std::string escapeControlText(std::string_view text);

// The text escapeControlText's form stands for: unescapeText's escapes, and "\xHH" (either
// case) for any byte.
std::optional<std::string> unescapeControlText(std::string_view escaped);

} // namespace quellix::text
