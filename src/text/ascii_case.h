// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// Quellix compares and lower-cases texts by folding the ASCII letters A to Z only; every
// other byte (accented letters, UTF-8 sequences, Windows-1252 bytes) stays as it is.
namespace quellix::text {

constexpr char foldAscii(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerAscii(std::string_view text);

// Equal when the folded bytes are identical and the lengths agree.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept;

// True when `text` holds `word` at `pos` with the ASCII letters of `text` folded; `word`
// is given in lower case. Never reads past the end of `text`.
bool hasFoldedWordAt(std::string_view text, std::size_t pos, std::string_view word) noexcept;

// True when `word` (lower case) occurs anywhere in `text`, ASCII letters folded.
bool containsFoldedWord(std::string_view text, std::string_view word) noexcept;

} // namespace quellix::text
