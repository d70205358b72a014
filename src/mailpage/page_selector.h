// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mailpage/page_tree.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The CSS selectors a site layout may use, read and matched against a saved page's tree as
// the browser matches them: type (ASCII letters in any case), `*`, `#id`, `.class`, `[attr]`,
// `[attr=v]`, `[attr~=v]`, `[attr^=v]`, `[attr$=v]`, `[attr*=v]` (values bare or quoted, and,
// with the class and id, compared exactly), the descendant and child combinators, and lists
// separated by commas. Anything else is refused with the reason, never read as something
// nearer to what is understood.
namespace quellix::mailpage {

class PageSelector {
public:
    // The selector `text` stands for, or why it is none (such as "unsupported selector
    // ':hover' in \"a:hover\"").
    struct Parse;
    static Parse parse(std::string_view text);

private:
    friend class SelectorMatches;

    struct AttributeTest {
        enum class Operator { Present, Equals, HasWord, StartsWith, EndsWith, Contains };
        std::string name;
        std::string value;
        Operator op = Operator::Present;
    };
    struct Compound {
        std::string tag; // empty for any element
        std::vector<AttributeTest> tests;
    };
    // Compounds from the leftmost on; `childOf[k]` tells whether compound k must be a child of
    // the element matching compound k - 1 (else any descendant of it).
    struct Complex {
        std::vector<Compound> compounds;
        std::vector<bool> childOf;
    };
    class Parser;

    std::vector<Complex> alternatives_;
};

struct PageSelector::Parse {
    std::optional<PageSelector> selector;
    std::string problem; // empty when it was read
};

// Which elements of a tree a selector matches, found in one pass over the tree whatever its
// depth: an element matches when the selector's last compound does and the others match
// elements around it anywhere up to the top of the page, as Element.matches tells.
class SelectorMatches {
public:
    SelectorMatches(const PageTree& tree, const PageSelector& selector);

    bool matches(std::size_t element) const noexcept { return next_[element] == element; }
    // The first match in the page, or PageTree::kNoElement.
    std::size_t first() const noexcept;
    // The first match among the descendants of `root`, as root.querySelector finds it, or
    // PageTree::kNoElement.
    std::size_t firstIn(std::size_t root) const noexcept;

private:
    const PageTree& tree_;
    // For each element, the first match at it or after it (elementCount() when none).
    std::vector<std::uint32_t> next_;
};

} // namespace quellix::mailpage
