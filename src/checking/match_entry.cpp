// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/match_entry.h"

#include "text/ascii_case.h"

namespace quellix::checking {

namespace {

// True when `text` holds `word` at `pos`, both sides folded; the caller keeps the piece
// inside the text.
bool foldedPieceEquals(std::string_view text, std::size_t pos, std::string_view word) noexcept
{
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (text::foldAscii(text[pos + i]) != text::foldAscii(word[i]))
            return false;
    }
    return true;
}

} // namespace

MatchKind matchEntry(std::string_view text, const RuleEntry& entry) noexcept
{
    const std::string_view word = entry.text;
    if (entry.exact)
        return text::equalsIgnoringAsciiCase(text, word) ? MatchKind::Perfect : MatchKind::None;

    // A contains-rule needs at least one start position, and a piece as long as the rule.
    if (text.empty() || word.size() > text.size())
        return MatchKind::None;
    for (std::size_t pos = 0; pos + word.size() <= text.size(); ++pos) {
        if (foldedPieceEquals(text, pos, word))
            return MatchKind::Partial;
    }
    return MatchKind::None;
}

} // namespace quellix::checking
