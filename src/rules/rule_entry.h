// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace quellix {

// One rule: a title or sender text, kept as the bytes that were loaded or typed, and the
// exact-match flag (set: the whole text must equal it; clear: a text containing it matches).
struct RuleEntry {
    std::string text;
    bool exact = false;

    friend bool operator==(const RuleEntry&, const RuleEntry&) = default;
};

// The entries of one list in display order. Duplicates and empty texts are allowed here;
// the editing commands decide what to refuse.
using RuleList = std::vector<RuleEntry>;

} // namespace quellix
