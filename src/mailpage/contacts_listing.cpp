// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/contacts_listing.h"

#include "mailpage/page_scanners.h"
#include "text/ascii_case.h"

#include <unordered_set>

namespace quellix::mailpage {

// Takes both sender lists away from the names extractContactNames() finds, by folding either side
// to lower case and looking whole names up in one set.
std::vector<std::string> unknownContactNames(std::string_view page, const RuleList& friends, const RuleList& notFriends)
{
    // Folded once, so a long contact list costs one look-up per name.
    std::unordered_set<std::string> known;
    for (const RuleList* list : {&friends, &notFriends}) {
        for (const RuleEntry& entry : *list)
            known.insert(text::lowerAscii(entry.text));
    }
    std::vector<std::string> unknown;
    for (const std::string& name : extractContactNames(page)) {
        std::string folded = text::lowerAscii(name);
        // With an entry "Bob", the page's "BOB" is dropped, while "Bob Smith" is returned as "bob
        // smith".
        if (!known.contains(folded))
            unknown.push_back(std::move(folded));
    }
    return unknown;
}

} // namespace quellix::mailpage
