// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/rule_lists.h"

#include <cstddef>
#include <string>
#include <vector>

// Realistic generated data for the benchmarks: inbox pages in the browser host's serialized
// form, the messages on them, and rule lists of a given size. Seeded, so every run measures
// the same bytes.
namespace quellix::bench {

struct GeneratedMessage {
    std::string sender;
    std::string title; // as the page shows it
};

std::vector<GeneratedMessage> generateMessages(std::size_t count, unsigned seed = 1);

// A whole inbox page: head, toolbar, one message row per message, contacts side bar.
std::string generateInboxPage(const std::vector<GeneratedMessage>& messages);

// An inbox in the shape of Roundcube's elastic skin, one row per message (the first with UID
// 1), with a small script of the page's own that answers our gestures as Roundcube's list
// does: a click on a row's checkbox toggles the row's "selected" class, the delete control is
// "disabled" while no shown row is selected, and pressing it hides the selected rows with
// display: none, leaving them selected. Titles and senders are written as text (escaped).
std::string generateRoundcubeElasticPage(const std::vector<GeneratedMessage>& messages);

// Four lists of `perList` entries each, half exact and half contains, drawn from the same
// vocabulary as the messages so that some match and most do not.
RuleLists generateRuleLists(std::size_t perList, unsigned seed = 2);

} // namespace quellix::bench
