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

SenderRuleKind senderRuleKindOf(std::string_view entryText) noexcept
{
    const std::size_t at = entryText.find('@');
    if (at == std::string_view::npos)
        return SenderRuleKind::Name;
    // A lone "@" names no domain; it stays an address rule that every address contains.
    if (at == 0 && entryText.size() > 1 && entryText.find('@', 1) == std::string_view::npos)
        return SenderRuleKind::Domain;
    return SenderRuleKind::Address;
}

std::string_view domainOfAddress(std::string_view address) noexcept
{
    const std::size_t at = address.rfind('@');
    return at == std::string_view::npos ? std::string_view() : address.substr(at + 1);
}

MatchKind matchSenderEntry(std::string_view name, std::string_view address, const RuleEntry& entry) noexcept
{
    if (address.empty())
        return matchEntry(name, entry);
    switch (senderRuleKindOf(entry.text)) {
    case SenderRuleKind::Name:
        return matchEntry(name, entry);
    case SenderRuleKind::Address:
        return matchEntry(address, entry);
    case SenderRuleKind::Domain:
        break;
    }
    const std::string_view wanted = std::string_view(entry.text).substr(1);
    const std::string_view domain = domainOfAddress(address);
    const bool sameOrSub = domain.size() >= wanted.size() &&
                           text::equalsIgnoringAsciiCase(domain.substr(domain.size() - wanted.size()), wanted) &&
                           (domain.size() == wanted.size() || domain[domain.size() - wanted.size() - 1] == '.');
    if (!sameOrSub)
        return MatchKind::None;
    return entry.exact ? MatchKind::Perfect : MatchKind::Partial;
}

} // namespace quellix::checking
