// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/classification.h"

#include "checking/match_entry.h"
#include "text/ascii_case.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quellix::checking {

namespace {

// One stage of the judgement: which list, which text of the message it reads, what a match
// decides and how the deciding rule is named.
struct Stage {
    RuleListId list;
    bool readsSender;
    bool decidesSpam;
    std::string_view prefix;
    // The title lists name a contains-rule by its lower-cased text, the sender lists by its
    // text as stored; a whole-text rule is always named as stored.
    bool lowersPartialName;
};

constexpr std::array<Stage, 4> kStages{{
    {RuleListId::Spam, false, true, " Rule: spam_list=", true},
    {RuleListId::NotSpam, false, false, " Rule: not_spam_list=", true},
    {RuleListId::Friends, true, false, " Rule: Friends_list=", false},
    {RuleListId::NotFriends, true, true, " Rule: Not_Friend_list=", false},
}};

std::string ruleTextOf(const Stage& stage, std::string_view storedText, MatchKind kind)
{
    std::string ruleText(stage.prefix);
    if (kind == MatchKind::Partial && stage.lowersPartialName)
        ruleText += text::lowerAscii(storedText);
    else
        ruleText += storedText;
    ruleText += kind == MatchKind::Perfect ? " perfect match" : " partial match";
    return ruleText;
}

std::uint16_t bytePairAt(std::string_view folded, std::size_t pos) noexcept
{
    return static_cast<std::uint16_t>((static_cast<unsigned char>(folded[pos]) << 8)
                                      | static_cast<unsigned char>(folded[pos + 1]));
}

// A title or sender folded once, with the set of bytes and of adjacent byte pairs it holds,
// so that most contains-rules are turned away before any search.
class FoldedText {
public:
    explicit FoldedText(std::string_view text) : folded_(text::lowerAscii(text))
    {
        for (std::size_t pos = 0; pos < folded_.size(); ++pos) {
            mark(bytes_, static_cast<unsigned char>(folded_[pos]));
            if (pos + 1 < folded_.size())
                mark(pairs_, bytePairAt(folded_, pos));
        }
    }

    std::string_view view() const noexcept { return folded_; }
    bool hasByte(unsigned char byte) const noexcept { return isMarked(bytes_, byte) != 0; }
    // 1 when the pair occurs, else 0, for combining several tests without branches.
    unsigned pairBit(std::uint16_t pair) const noexcept { return isMarked(pairs_, pair); }

private:
    template <std::size_t N>
    static void mark(std::array<std::uint64_t, N>& bits, std::size_t bit) noexcept
    {
        bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    template <std::size_t N>
    static unsigned isMarked(const std::array<std::uint64_t, N>& bits, std::size_t bit) noexcept
    {
        return static_cast<unsigned>(bits[bit / 64] >> (bit % 64)) & 1U;
    }

    std::string folded_;
    std::array<std::uint64_t, 256 / 64> bytes_{};
    std::array<std::uint64_t, 65536 / 64> pairs_{};
};

// One entry as the matcher keeps it: where its text lies in the matcher's text stores, and
// for a contains-rule four byte pairs that any text containing it must hold (the first, the
// last and two between; a short rule repeats some).
struct PreparedEntry {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool exact = false;
    std::array<std::uint16_t, 4> pairs{};
};

// The same answer as matchEntry on the unfolded texts, from the folded ones.
inline MatchKind matchPrepared(const FoldedText& subject, const PreparedEntry& entry,
                               const char* foldedEntry) noexcept
{
    const std::string_view text = subject.view();
    if (entry.exact) {
        const bool equal = text.size() == entry.length
                           && std::memcmp(text.data(), foldedEntry, text.size()) == 0;
        return equal ? MatchKind::Perfect : MatchKind::None;
    }
    if (text.empty() || entry.length > text.size())
        return MatchKind::None;
    if (entry.length == 0)
        return MatchKind::Partial;
    if (entry.length == 1)
        return subject.hasByte(static_cast<unsigned char>(foldedEntry[0])) ? MatchKind::Partial
                                                                           : MatchKind::None;
    // Most rules lack one of their pairs in a given text; test all four without branching.
    const unsigned allPairs = subject.pairBit(entry.pairs[0]) & subject.pairBit(entry.pairs[1])
                              & subject.pairBit(entry.pairs[2]) & subject.pairBit(entry.pairs[3]);
    if (allPairs == 0)
        return MatchKind::None;
    return text.find(std::string_view(foldedEntry, entry.length)) != std::string_view::npos
               ? MatchKind::Partial
               : MatchKind::None;
}

// Which entry named the rule so far; the RuleText is written once, for the last one.
struct Deciding {
    const Stage* stage = nullptr;
    const PreparedEntry* entry = nullptr;
    MatchKind kind = MatchKind::None;
};

} // namespace

struct RuleMatcher::Prepared {
    // All entry texts back to back, once as stored (for naming the rule) and once folded
    // (for matching); folding keeps lengths, so both share the entries' offsets.
    std::string storedTexts;
    std::string foldedTexts;
    std::array<std::vector<PreparedEntry>, kStages.size()> stageEntries;

    explicit Prepared(const RuleLists& lists)
    {
        for (std::size_t s = 0; s < kStages.size(); ++s) {
            const RuleList& list = lists[kStages[s].list];
            stageEntries[s].reserve(list.size());
            for (const RuleEntry& rule : list)
                stageEntries[s].push_back(add(rule));
        }
    }

    PreparedEntry add(const RuleEntry& rule)
    {
        PreparedEntry entry;
        entry.offset = static_cast<std::uint32_t>(storedTexts.size());
        entry.length = static_cast<std::uint32_t>(rule.text.size());
        entry.exact = rule.exact;
        storedTexts += rule.text;
        foldedTexts += text::lowerAscii(rule.text);
        if (!entry.exact && entry.length >= 2) {
            const std::string_view folded = foldedOf(entry);
            const std::size_t lastPair = folded.size() - 2;
            for (std::size_t i = 0; i < entry.pairs.size(); ++i)
                entry.pairs[i] = bytePairAt(folded, i * lastPair / (entry.pairs.size() - 1));
        }
        return entry;
    }

    std::string_view foldedOf(const PreparedEntry& entry) const noexcept
    {
        return std::string_view(foldedTexts).substr(entry.offset, entry.length);
    }
    std::string_view storedOf(const PreparedEntry& entry) const noexcept
    {
        return std::string_view(storedTexts).substr(entry.offset, entry.length);
    }
    MatchKind match(const FoldedText& subject, const PreparedEntry& entry) const noexcept
    {
        return matchPrepared(subject, entry, foldedTexts.data() + entry.offset);
    }
};

RuleMatcher::RuleMatcher(const RuleLists& lists) : prepared_(std::make_unique<Prepared>(lists)) {}

RuleMatcher::~RuleMatcher() = default;

Classification RuleMatcher::classify(std::string_view title, std::string_view sender,
                                     bool partialEndsStage) const
{
    const FoldedText foldedTitle(title);
    const FoldedText foldedSender(sender);

    bool isSpam = false;
    Deciding deciding;
    for (std::size_t s = 0; s < kStages.size(); ++s) {
        const Stage& stage = kStages[s];
        const FoldedText& subject = stage.readsSender ? foldedSender : foldedTitle;
        // Every stage runs, whatever the stages before it decided.
        for (const PreparedEntry& entry : prepared_->stageEntries[s]) {
            const MatchKind kind = prepared_->match(subject, entry);
            if (kind == MatchKind::None)
                continue;
            isSpam = stage.decidesSpam;
            deciding = {&stage, &entry, kind};
            if (kind == MatchKind::Perfect || partialEndsStage)
                break;
        }
    }

    Classification result;
    result.isSpam = isSpam;
    if (deciding.stage != nullptr)
        result.ruleText = ruleTextOf(*deciding.stage, prepared_->storedOf(*deciding.entry),
                                     deciding.kind);
    return result;
}

bool RuleMatcher::matchesAny(std::string_view title, std::string_view sender) const
{
    const FoldedText foldedTitle(title);
    const FoldedText foldedSender(sender);
    for (std::size_t s = 0; s < kStages.size(); ++s) {
        const FoldedText& subject = kStages[s].readsSender ? foldedSender : foldedTitle;
        for (const PreparedEntry& entry : prepared_->stageEntries[s]) {
            if (prepared_->match(subject, entry) != MatchKind::None)
                return true;
        }
    }
    return false;
}

Classification classifyMessage(const RuleLists& lists, std::string_view title,
                               std::string_view sender, bool partialEndsStage)
{
    return RuleMatcher(lists).classify(title, sender, partialEndsStage);
}

bool matchesAnyRule(const RuleLists& lists, std::string_view title, std::string_view sender)
{
    return RuleMatcher(lists).matchesAny(title, sender);
}

} // namespace quellix::checking
