// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/rule_lists.h"

#include <memory>
#include <string>
#include <string_view>

namespace quellix::checking {

// What a partial match does within a stage of the rule lists: on a page load it ends the
// stage as a perfect match does; for "Run" a later match of the same stage replaces it.
enum class PartialMatch {
    EndsStage,
    GivesWayToLater,
};

struct Classification {
    bool isSpam = false;
    // Names the deciding rule, such as " Rule: spam_list=cheap perfect match"; empty when
    // no rule knows the message. Never empty when isSpam is set.
    std::string ruleText;

    bool isUnknown() const { return ruleText.empty(); }
    friend bool operator==(const Classification&, const Classification&) = default;
};

// Judges messages against the four lists as they are when the matcher is made; make a new
// one after the lists change. Entries are folded and indexed once here, so judging a message
// costs time with the length of its title and sender, not with the number of entries. The
// matcher keeps its own copy of the texts.
class RuleMatcher {
public:
    explicit RuleMatcher(const RuleLists& lists);
    ~RuleMatcher();
    RuleMatcher(const RuleMatcher&) = delete;
    RuleMatcher& operator=(const RuleMatcher&) = delete;

    // The four stages in order: spam titles (spam), not-spam titles (not spam), friends
    // (not spam), not-friends (spam); every stage runs and the last one that matches decides.
    // Within a stage a perfect match ends the stage; a partial match ends it too with
    // PartialMatch::EndsStage (a page load), and otherwise a later match replaces it
    // (the "Run" command).
    // `senderAddress` is the sender's mail address where the source shows one: then the
    // sender lists' address and domain rules read it and their other rules the display name
    // `sender`; without one every sender rule reads `sender` (see matchSenderEntry).
    Classification classify(std::string_view title, std::string_view sender, PartialMatch partialMatch,
                            std::string_view senderAddress = {}) const;

    // True when any entry of any list matches: titles against the two title lists, the
    // sender against the two sender lists.
    bool matchesAny(std::string_view title, std::string_view sender, std::string_view senderAddress = {}) const;

private:
    struct Prepared;
    std::unique_ptr<Prepared> prepared_;
};

// One-off forms for a single message; a check of a whole page uses one RuleMatcher.
Classification classifyMessage(const RuleLists& lists, std::string_view title, std::string_view sender,
                               PartialMatch partialMatch);
bool matchesAnyRule(const RuleLists& lists, std::string_view title, std::string_view sender);

} // namespace quellix::checking
