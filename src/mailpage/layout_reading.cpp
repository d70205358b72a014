// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/layout_reading.h"

#include "mailpage/page_blanks.h"
#include "mailpage/page_selector.h"
#include "mailpage/scan_budget.h"
#include "text/ascii_case.h"

#include <algorithm>
#include <optional>
#include <string>

namespace quellix::mailpage {
namespace {

// What a selector matches in the page; nothing for one that cannot be read.
std::optional<SelectorMatches> matchesOf(const PageTree& page, const std::string& selector)
{
    if (selector.empty())
        return std::nullopt;
    const PageSelector::Parse parse = PageSelector::parse(selector);
    if (!parse.selector)
        return std::nullopt;
    return SelectorMatches(page, *parse.selector);
}

bool allMatch(const PageTree& page, const std::vector<std::string>& selectors)
{
    if (selectors.empty())
        return false;
    return std::all_of(selectors.begin(), selectors.end(), [&](const std::string& selector) {
        const auto matches = matchesOf(page, selector);
        return matches && matches->first() != PageTree::kNoElement;
    });
}

// A style attribute's declarations make the element display nothing: the last display
// declaration counts, unless an earlier one is important and it is not.
bool displaysNothing(std::string_view style) noexcept
{
    constexpr std::string_view important = "!important";
    bool none = false;
    bool decidedImportant = false;
    while (!style.empty()) {
        const std::size_t end = std::min(style.find(';'), style.size());
        const std::string_view declaration = style.substr(0, end);
        style.remove_prefix(std::min(end + 1, style.size()));
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos ||
            !text::equalsIgnoringAsciiCase(trimPageBlanks(declaration.substr(0, colon)), "display"))
            continue;
        std::string_view value = trimPageBlanks(declaration.substr(colon + 1));
        const bool isImportant = value.size() >= important.size() &&
                                 text::equalsIgnoringAsciiCase(value.substr(value.size() - important.size()),
                                                               important);
        if (isImportant)
            value = trimPageBlanks(value.substr(0, value.size() - important.size()));
        if (decidedImportant && !isImportant)
            continue;
        none = text::equalsIgnoringAsciiCase(value, "none");
        decidedImportant = isImportant;
    }
    return none;
}

// For each element, whether it or an element around it is not shown.
std::vector<bool> hiddenElements(const PageTree& page)
{
    std::vector<bool> hidden(page.elementCount(), false);
    for (std::size_t e = 0; e < page.elementCount(); ++e) {
        const std::size_t parent = page.parent(e);
        const std::optional<std::string_view> style = page.attribute(e, "style");
        hidden[e] = (parent != PageTree::kNoElement && hidden[parent]) || page.attribute(e, "hidden").has_value() ||
                    (style && displaysNothing(*style));
    }
    return hidden;
}

std::string textOf(const PageTree& page, const std::optional<SelectorMatches>& matches, std::size_t row)
{
    const std::size_t found = matches ? matches->firstIn(row) : PageTree::kNoElement;
    return found == PageTree::kNoElement ? std::string() : page.text(found);
}

} // namespace

PageRecognition recognise(const PageTree& page, std::span<const SiteLayout> layouts)
{
    for (std::size_t n = 0; n < layouts.size(); ++n) {
        if (allMatch(page, layouts[n].inboxPage))
            return {PageRecognition::State::Inbox, n};
    }
    for (std::size_t n = 0; n < layouts.size(); ++n) {
        if (allMatch(page, layouts[n].signedOutPage))
            return {PageRecognition::State::SignedOut, n};
    }
    return {};
}

std::vector<LayoutRow> readLayoutRows(const PageTree& page, const SiteLayout& layout)
{
    const auto rows = matchesOf(page, layout.rows);
    if (!rows)
        return {};
    const auto titles = matchesOf(page, layout.titleText);
    const auto senders = matchesOf(page, layout.senderText);
    const auto addresses = matchesOf(page, layout.senderAddress);
    const std::vector<bool> hidden = hiddenElements(page);
    detail::ScanBudget budget(page.page().size());
    std::vector<LayoutRow> read;
    for (std::size_t row = 0; row < page.elementCount(); ++row) {
        if (!rows->matches(row) || hidden[row])
            continue;
        LayoutRow shown;
        if (!layout.identityAttribute.empty())
            shown.identity = page.attribute(row, layout.identityAttribute).value_or("");
        shown.title = text::lowerAscii(textOf(page, titles, row));
        shown.sender = textOf(page, senders, row);
        if (!layout.senderAddressAttribute.empty() && addresses) {
            if (const std::size_t holder = addresses->firstIn(row); holder != PageTree::kNoElement)
                shown.senderAddress = page.attribute(holder, layout.senderAddressAttribute).value_or("");
        }
        const std::size_t length = shown.identity.size() + shown.title.size() + shown.sender.size() +
                                   shown.senderAddress.size();
        if (budget.take(length) == 0)
            break;
        read.push_back(std::move(shown));
    }
    return read;
}

} // namespace quellix::mailpage
