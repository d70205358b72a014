// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/classification.h"

#include "checking/match_entry.h"
#include "checking/multi_pattern_search.h"
#include "text/ascii_case.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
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

    std::uint32_t perfectOf(std::string_view folded) const
    {
        const auto whole = firstWhole.find(folded);
        return whole == firstWhole.end() ? kNoEntry : whole->second;
    }

    // The first and the last contains-entry in the text, as entry numbers; a contains-rule
    // needs a non-empty text.
    MultiPatternSearch::Found partialOf(std::string_view folded) const
    {
        if (folded.empty())
            return {};
        const MultiPatternSearch::Found found = contains.find(folded);
        if (!found.any())
            return {};
        return {entryOfPattern[found.first], entryOfPattern[found.last]};
    }

    StageMatch match(std::string_view folded, PartialMatch partialMatch) const;
};

// The same entry and kind as trying the entries one by one: a perfect match ends the stage,
// so it decides unless a partial match comes before it and ends the stage first; when
// partial matches do not end it, the last one decides. `partialOf` is asked only when a
// partial match can still decide.
template <typename PartialOf>
StageMatch decideStage(std::uint32_t perfect, PartialOf partialOf, PartialMatch partialMatch)
{
    // A perfect match that is not cut short by an earlier partial one leaves the partial
    // ones nothing to say.
    const MultiPatternSearch::Found partial = partialMatch == PartialMatch::EndsStage || perfect == kNoEntry
                                                  ? partialOf()
                                                  : MultiPatternSearch::Found{};
    if (!partial.any())
        return perfect == kNoEntry ? StageMatch{} : StageMatch{perfect, MatchKind::Perfect};
    if (partialMatch == PartialMatch::GivesWayToLater)
        return {partial.last, MatchKind::Partial};
    return perfect < partial.first ? StageMatch{perfect, MatchKind::Perfect}
                                   : StageMatch{partial.first, MatchKind::Partial};
}

StageMatch StageIndex::match(std::string_view folded, PartialMatch partialMatch) const
{
    return decideStage(
        perfectOf(folded), [&] { return partialOf(folded); }, partialMatch);
}

// `folded` holds the folded text of each entry of `list`; only the entries `taken` keeps are
// indexed, under their own numbers.
template <typename Taken>
StageIndex indexStage(const RuleList& list, const std::vector<std::string_view>& folded, Taken taken)
{
    std::unordered_map<std::string_view, std::uint32_t> firstWhole;
    std::vector<std::string_view> patterns;
    std::vector<std::uint32_t> entryOfPattern;
    for (std::uint32_t e = 0; e < list.size(); ++e) {
        if (!taken(e))
            continue;
        if (list[e].exact) {
            firstWhole.try_emplace(folded[e], e);
        } else {
            patterns.push_back(folded[e]);
            entryOfPattern.push_back(e);
        }
    }
    return StageIndex{std::move(firstWhole), MultiPatternSearch(patterns), std::move(entryOfPattern)};
}

// The domain rules of one sender stage that name one domain.
struct DomainEntries {
    std::uint32_t firstExact = kNoEntry;
    MultiPatternSearch::Found contains;
};

// A sender stage as it reads a sender whose address is known: name rules against the display
// name, address rules against the address (both in one automaton each), and domain rules
// looked up by the address's domain and each domain above it.
struct AddressIndex {
    StageIndex names;
    StageIndex addresses;
    std::unordered_map<std::string_view, DomainEntries> domains;

    StageMatch match(std::string_view foldedName, std::string_view foldedAddress, PartialMatch partialMatch) const
    {
        std::uint32_t perfect = std::min(names.perfectOf(foldedName), addresses.perfectOf(foldedAddress));
        MultiPatternSearch::Found domainPartial;
        if (!domains.empty()) {
            std::string_view domain = domainOfAddress(foldedAddress);
            while (!domain.empty()) {
                if (const auto found = domains.find(domain); found != domains.end()) {
                    perfect = std::min(perfect, found->second.firstExact);
                    domainPartial.include(found->second.contains);
                }
                const std::size_t dot = domain.find('.');
                domain = dot == std::string_view::npos ? std::string_view() : domain.substr(dot + 1);
            }
        }
        return decideStage(
            perfect,
            [&] {
                MultiPatternSearch::Found partial = domainPartial;
                partial.include(names.partialOf(foldedName));
                partial.include(addresses.partialOf(foldedAddress));
                return partial;
            },
            partialMatch);
    }
};

AddressIndex indexAddresses(const RuleList& list, const std::vector<std::string_view>& folded)
{
    const auto kindIs = [&](SenderRuleKind kind) {
        return [&list, kind](std::uint32_t e) { return senderRuleKindOf(list[e].text) == kind; };
    };
    AddressIndex index{indexStage(list, folded, kindIs(SenderRuleKind::Name)),
                       indexStage(list, folded, kindIs(SenderRuleKind::Address)),
                       {}};
    for (std::uint32_t e = 0; e < list.size(); ++e) {
        if (senderRuleKindOf(list[e].text) != SenderRuleKind::Domain)
            continue;
        DomainEntries& entries = index.domains[folded[e].substr(1)];
        if (list[e].exact)
            entries.firstExact = std::min(entries.firstExact, e);
        else
            entries.contains.include({e, e});
    }
    return index;
}

// A message's texts, folded once for all the stages.
struct FoldedMessage {
    std::string title;
    std::string sender;
    std::string address;

    FoldedMessage(std::string_view givenTitle, std::string_view givenSender, std::string_view givenAddress)
        : title(text::lowerAscii(givenTitle)), sender(text::lowerAscii(givenSender)),
          address(text::lowerAscii(givenAddress))
    {
    }
};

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
    // The sender stages as they read a sender whose address is known; none for the title
    // stages.
    std::vector<std::optional<AddressIndex>> addressIndexes;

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
            const RuleList& list = lists[kStages[s].list];
            stageIndexes.push_back(indexStage(list, folded, [](std::uint32_t) { return true; }));
            addressIndexes.push_back(kStages[s].readsSender ? std::optional(indexAddresses(list, folded))
                                                            : std::nullopt);
        }
    }

    StageMatch match(std::size_t s, const FoldedMessage& message, PartialMatch partialMatch) const
    {
        if (!kStages[s].readsSender)
            return stageIndexes[s].match(message.title, partialMatch);
        if (message.address.empty())
            return stageIndexes[s].match(message.sender, partialMatch);
        return addressIndexes[s]->match(message.sender, message.address, partialMatch);
    }

    std::string_view storedOf(std::size_t stage, std::uint32_t entry) const noexcept
    {
        const EntryText& text = stageEntries[stage][entry];
        return std::string_view(storedTexts).substr(text.offset, text.length);
    }
};

RuleMatcher::RuleMatcher(const RuleLists& lists) : prepared_(std::make_unique<Prepared>(lists)) {}

RuleMatcher::~RuleMatcher() = default;

Classification RuleMatcher::classify(std::string_view title, std::string_view sender, PartialMatch partialMatch,
                                     std::string_view senderAddress) const
{
    const FoldedMessage folded(title, sender, senderAddress);

    // Every stage runs, whatever the stages before it decided; the last that matches decides.
    Deciding deciding;
    for (std::size_t s = 0; s < kStages.size(); ++s) {
        const StageMatch match = prepared_->match(s, folded, partialMatch);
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

bool RuleMatcher::matchesAny(std::string_view title, std::string_view sender, std::string_view senderAddress) const
{
    const FoldedMessage folded(title, sender, senderAddress);
    // When partial matches end a stage, every entry that matches is looked for: any match
    // makes the stage's answer one.
    for (std::size_t s = 0; s < kStages.size(); ++s) {
        const StageMatch match = prepared_->match(s, folded, PartialMatch::EndsStage);
        if (match.kind != MatchKind::None)
            return true;
    }
    return false;
}

Classification classifyMessage(const RuleLists& lists, std::string_view title, std::string_view sender,
                               PartialMatch partialMatch)
{
    return RuleMatcher(lists).classify(title, sender, partialMatch);
}

bool matchesAnyRule(const RuleLists& lists, std::string_view title, std::string_view sender)
{
    return RuleMatcher(lists).matchesAny(title, sender);
}

} // namespace quellix::checking
