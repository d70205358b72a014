// SPDX-License-Identifier: GPL-3.0-or-later
// A saved page read through site layouts, on arbitrary bytes: the input's first line is a
// selector, the rest a page. The tree never reads outside the page and keeps its shape, the
// selector is read or refused with a reason, its matches stand where querySelector would find
// them, and the rows read through the Roundcube shape and through the fuzzed selector stay
// within the scan's budget, their titles lower-cased.
#include "fuzz/fuzz_check.h"
#include "mailpage/layout_reading.h"
#include "mailpage/layout_selectors.h"
#include "mailpage/page_selector.h"
#include "mailpage/page_tree.h"
#include "mailpage/scan_budget.h"
#include "text/ascii_case.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using quellix::fuzz::require;
using quellix::mailpage::PageSelector;
using quellix::mailpage::PageTree;
using quellix::mailpage::SelectorMatches;
using quellix::mailpage::SiteLayout;

namespace {

// Roundcube's elastic inbox, as its shipped layout describes it.
SiteLayout roundcubeShape()
{
    SiteLayout layout;
    layout.name = "roundcube-elastic";
    layout.inboxPage = {"body.task-mail table#messagelist", "link[href*=\"skins/elastic/\"]"};
    layout.signedOutPage = {"#rcmloginuser"};
    layout.list = "table#messagelist";
    // The child combinators keep this to rows in the list table's own body; a tr.message in a
    // table nested inside a cell does not match.
    layout.rows = "table#messagelist > tbody > tr.message";
    layout.identityAttribute = "id";
    layout.titleText = "td.subject span.subject a[href*=\"_uid=\"] > span";
    layout.senderText = "span.rcmContactAddress";
    // Name and address are read from the same element: the name is its text, the address its title
    // attribute.
    layout.senderAddress = "span.rcmContactAddress";
    layout.senderAddressAttribute = "title";
    layout.selectTarget = "td.selection > input";
    layout.selectedRow = ".selected";
    layout.deleteControl = "a[onclick*=\"command('delete'\"]";
    return layout;
}

// Elements are numbered so that a parent comes before its children and a subtree is the index
// range from e up to, but not including, subtreeEnd(e). With element 1 inside element 0 and
// nothing else, both ends are 2.
void checkTree(const PageTree& tree, std::string_view page)
{
    for (std::size_t e = 0; e < tree.elementCount(); ++e) {
        require(tree.subtreeEnd(e) > e && tree.subtreeEnd(e) <= tree.elementCount(), "a subtree lies in the tree");
        const std::size_t parent = tree.parent(e);
        // As a parent's index is smaller, climbing from any element ends at kNoElement and cannot
        // loop.
        require(parent == PageTree::kNoElement || (parent < e && tree.subtreeEnd(parent) >= tree.subtreeEnd(e)),
                "an element lies inside its parent");
        const std::string_view tag = tree.tag(e);
        // Addresses are compared, not letters, so a copied name fails even when its text is right.
        require(tag.data() >= page.data() && tag.data() + tag.size() <= page.data() + page.size(),
                "a tag name is a view into the page");
        require(tree.textLength(e) <= page.size(), "an element's text is no longer than the page");
        if (const auto id = tree.attribute(e, "id"))
            require(id->size() <= page.size(), "a value is no longer than the page");
    }
}

void checkMatches(const PageTree& tree, const PageSelector& selector)
{
    const SelectorMatches matches(tree, selector);
    const std::size_t first = matches.first();
    require(first == PageTree::kNoElement || matches.matches(first), "the first match matches");
    for (std::size_t e = 0; e < tree.elementCount(); ++e) {
        // With first at 3, a match at 1 breaks the promise, while one at 5 is fine.
        require(first == PageTree::kNoElement || !matches.matches(e) || e >= first, "no match before the first");
        const std::size_t inside = matches.firstIn(e);
        if (inside == PageTree::kNoElement)
            continue;
        // The element itself does not count, as with querySelector called on it: for e = 2 with
        // its subtree ending at 5, only 3 or 4 will do.
        require(inside > e && inside < tree.subtreeEnd(e) && matches.matches(inside),
                "the first match in an element is a matching descendant");
    }
}

void checkRows(const PageTree& tree, const SiteLayout& layout, std::string_view page)
{
    std::size_t cost = 0;
    for (const quellix::mailpage::LayoutRow& row : quellix::mailpage::readLayoutRows(tree, layout)) {
        require(row.title == quellix::text::lowerAscii(row.title), "a title is ASCII-lower-cased");
        // The fixed overhead makes a row with four empty strings cost something too, so a flood of
        // empty rows also meets the limit.
        cost += row.identity.size() + row.title.size() + row.sender.size() + row.senderAddress.size() +
                quellix::mailpage::detail::kItemOverhead;
    }
    // A fuzzed selector may match nested elements and so return the same text repeatedly; the
    // limit is on the sum and depends on the page's size alone.
    require(cost <= quellix::mailpage::detail::scanBudget(page.size()), "the rows stay within the scan's budget");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = std::min(input.find('\n'), input.size());
    const std::string selectorText(input.substr(0, lineEnd));
    // Without a newline lineEnd is the input's size, and the clamp keeps substr from throwing:
    // "abc" gives the selector "abc" and an empty page, "abc\n<p>" gives the page "<p>".
    const std::string_view page = input.substr(std::min(lineEnd + 1, input.size()));

    const PageTree tree(page);
    checkTree(tree, page);

    const PageSelector::Parse parse = PageSelector::parse(selectorText);
    require(parse.selector.has_value() == parse.problem.empty(), "a selector is read, or refused with a reason");
    if (parse.selector)
        checkMatches(tree, *parse.selector);

    SiteLayout layout = roundcubeShape();
    // Nothing in this layout comes from the input yet. The later comparison with parse.selector
    // relies on this, since the selectors not overwritten must cause no problem of their own.
    require(!quellix::mailpage::selectorProblem(layout), "the Roundcube shape is a layout");
    checkRows(tree, layout, page);
    // The fuzzed selector as the rows and as what is read in them.
    layout.rows = selectorText;
    layout.titleText = selectorText;
    layout.senderText = selectorText;
    layout.inboxPage = {selectorText};
    require(quellix::mailpage::selectorProblem(layout).has_value() == !parse.selector,
            "a layout's selector problem is the selector's");
    // This runs even when the selector was refused, so reading rows has to cope with a layout
    // whose selectors cannot be parsed.
    checkRows(tree, layout, page);
    const std::array<SiteLayout, 1> layouts{layout};
    const bool inbox = quellix::mailpage::recognise(tree, layouts).state ==
                       quellix::mailpage::PageRecognition::State::Inbox;
    // The promise goes one way: a match need not make the page an inbox, but a refused selector
    // never may. Testing parse.selector first also guards the dereference.
    require(!inbox || (parse.selector && SelectorMatches(tree, *parse.selector).first() != PageTree::kNoElement),
            "a page is a layout's inbox only when its inbox selector matches");
    return 0;
}
