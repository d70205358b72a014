// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/classification.h"

#include "checking/match_entry.h"
#include "checking/multi_pattern_search.h"
#include "text/ascii_case.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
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

// Where an entry's text lies in the matcher's text stores.
struct EntryText {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

constexpr std::uint32_t kNoEntry = UINT32_MAX;

// The entry that decides one stage, and how it matched.
struct StageMatch {
    std::uint32_t entry = kNoEntry;
    MatchKind kind = MatchKind::None;
};

// One stage's entries as the matcher searches them: a message is looked up once among the
// whole-text entries and searched once for all the contains-entries, however many there are.
struct StageIndex {
    // The first whole-text entry of each folded text; a later one with the same text never
    // decides, since the first ends the stage.
    std::unordered_map<std::string_view, std::uint32_t> firstWhole;
    // The contains-entries in list order, and the entry each of them is.
    MultiPatternSearch contains;
    std::vector<std::uint32_t> entryOfPattern;

    // The same entry and kind as trying the entries one by one with matchEntry: a perfect
    // match ends the stage, so it decides unless a partial match comes before it and ends
    // the stage first; when partial matches do not end it, the last one decides.
    StageMatch match(std::string_view folded, bool partialEndsStage) const
    {
        const auto whole = firstWhole.find(folded);
        const std::uint32_t perfect = whole == firstWhole.end() ? kNoEntry : whole->second;
        // A contains-rule needs a non-empty text; and a perfect match that is not cut short
        // by an earlier partial one leaves the partial ones nothing to say.
        const bool searchPartial = !folded.empty() && (partialEndsStage || perfect == kNoEntry);
        const MultiPatternSearch::Found partial =
            searchPartial ? contains.find(folded) : MultiPatternSearch::Found{};
        if (!partial.any())
            return perfect == kNoEntry ? StageMatch{} : StageMatch{perfect, MatchKind::Perfect};
        if (!partialEndsStage)
            return {entryOfPattern[partial.last], MatchKind::Partial};
        const std::uint32_t firstPartial = entryOfPattern[partial.first];
        return perfect < firstPartial ? StageMatch{perfect, MatchKind::Perfect}
                                      : StageMatch{firstPartial, MatchKind::Partial};
    }
};

// `folded` holds the folded text of each entry of `list`.
StageIndex indexStage(const RuleList& list, const std::vector<std::string_view>& folded)
{
    std::unordered_map<std::string_view, std::uint32_t> firstWhole;
    firstWhole.reserve(static_cast<std::size_t>(
        std::count_if(list.begin(), list.end(), [](const RuleEntry& entry) { return entry.exact; })));
    std::vector<std::string_view> patterns;
    std::vector<std::uint32_t> entryOfPattern;
    for (std::uint32_t e = 0; e < list.size(); ++e) {
        if (list[e].exact) {
            firstWhole.try_emplace(folded[e], e);
        } else {
            patterns.push_back(folded[e]);
            entryOfPattern.push_back(e);
        }
    }
    return StageIndex{std::move(firstWhole), MultiPatternSearch(patterns), std::move(entryOfPattern)};
}

// The stage that decided so far and its entry; the RuleText is written once, for the last.
struct Deciding {
    std::size_t stage = 0;
    StageMatch match;
};

} // namespace

struct RuleMatcher::Prepared {
    // All entry texts back to back, once as stored (for naming the rule) and once folded
    // (for matching); folding keeps lengths, so both share the entries' offsets. The indexes
    // hold views into the folded texts, which are complete before any index is made.
    std::string storedTexts;
    std::string foldedTexts;
    std::array<std::vector<EntryText>, kStages.size()> stageEntries;
    std::vector<StageIndex> stageIndexes;

    explicit Prepared(const RuleLists& lists)
    {
        for (std::size_t s = 0; s < kStages.size(); ++s) {
            const RuleList& list = lists[kStages[s].list];
            stageEntries[s].reserve(list.size());
            for (const RuleEntry& rule : list) {
                stageEntries[s].push_back({static_cast<std::uint32_t>(storedTexts.size()),
                                           static_cast<std::uint32_t>(rule.text.size())});
                storedTexts += rule.text;
            }
        }
        foldedTexts = text::lowerAscii(storedTexts);
        stageIndexes.reserve(kStages.size());
        for (std::size_t s = 0; s < kStages.size(); ++s) {
            std::vector<std::string_view> folded;
            folded.reserve(stageEntries[s].size());
            for (const EntryText& entry : stageEntries[s])
                folded.push_back(std::string_view(foldedTexts).substr(entry.offset, entry.length));
            stageIndexes.push_back(indexStage(lists[kStages[s].list], folded));
        }
    }

    std::string_view storedOf(std::size_t stage, std::uint32_t entry) const noexcept
    {
        const EntryText& text = stageEntries[stage][entry];
        return std::string_view(storedTexts).substr(text.offset, text.length);
    }
};

RuleMatcher::RuleMatcher(const RuleLists& lists) : prepared_(std::make_unique<Prepared>(lists)) {}

RuleMatcher::~RuleMatcher() = default;

Classification RuleMatcher::classify(std::string_view title, std::string_view sender,
                                     bool partialEndsStage) const
{
    const std::string foldedTitle = text::lowerAscii(title);
    const std::string foldedSender = text::lowerAscii(sender);

    // Every stage runs, whatever the stages before it decided; the last that matches decides.
    Deciding deciding;
    for (std::size_t s = 0; s < kStages.size(); ++s) {
        const StageMatch match = prepared_->stageIndexes[s].match(
            kStages[s].readsSender ? foldedSender : foldedTitle, partialEndsStage);
        if (match.kind != MatchKind::None)
            deciding = {s, match};
    }

    Classification result;
    if (deciding.match.kind != MatchKind::None) {
        const Stage& stage = kStages[deciding.stage];
        result.isSpam = stage.decidesSpam;
        result.ruleText = ruleTextOf(stage, prepared_->storedOf(deciding.stage, deciding.match.entry),
                                     deciding.match.kind);
    }
    return result;
}

bool RuleMatcher::matchesAny(std::string_view title, std::string_view sender) const
{
    const std::string foldedTitle = text::lowerAscii(title);
    const std::string foldedSender = text::lowerAscii(sender);
    // When partial matches end a stage, every entry that matches is looked for: any match
    // makes the stage's answer one.
    for (std::size_t s = 0; s < kStages.size(); ++s) {
        const StageMatch match =
            prepared_->stageIndexes[s].match(kStages[s].readsSender ? foldedSender : foldedTitle, true);
        if (match.kind != MatchKind::None)
            return true;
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
