// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/ascii_case.h"

namespace quellix::text {

// Compares, searches and lower-cases bytes through foldAscii(), without regard to locale.
// containsFoldedWord() tries hasFoldedWordAt() at each position where the word still fits.
std::string lowerAscii(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded)
        c = foldAscii(c);
    return folded;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    }
    return true;
}

bool hasFoldedWordAt(std::string_view text, std::size_t pos, std::string_view word) noexcept
{
    // The position is tested first, as the unsigned subtraction would wrap for one past the end.
    if (pos > text.size() || text.size() - pos < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // The word itself is not folded, so a capital letter in it never matches.
        if (foldAscii(text[pos + i]) != word[i])
            return false;
    }
    return true;
}

bool containsFoldedWord(std::string_view text, std::string_view word) noexcept
{
    if (word.size() > text.size())
        return false;
    // An empty word is found at position 0, even in an empty text.
    for (std::size_t pos = 0; pos + word.size() <= text.size(); ++pos) {
        if (hasFoldedWordAt(text, pos, word))
            return true;
    }
    return false;
}

} // namespace quellix::text
