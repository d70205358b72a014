// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/layout_selectors.h"

#include "mailpage/page_selector.h"

#include <string_view>

namespace quellix::mailpage {
namespace {

struct NamedSelector {
    std::string_view key; // as the layout file names it
    const std::string* selector;
    bool needed;
};

std::optional<std::string> problemOf(const NamedSelector& named)
{
    const std::string quotedKey = "\"" + std::string(named.key) + "\": ";
    if (named.selector->empty())
        return named.needed ? std::optional(quotedKey + "the selector is empty") : std::nullopt;
    const PageSelector::Parse parse = PageSelector::parse(*named.selector);
    if (!parse.selector)
        return quotedKey + parse.problem;
    return std::nullopt;
}

// Every selector of a list, each needed; a needed list holds at least one.
std::optional<std::string> problemOfList(std::string_view key, const std::vector<std::string>& selectors, bool needed)
{
    if (selectors.empty())
        return needed ? std::optional("\"" + std::string(key) + "\": no selector given") : std::nullopt;
    for (const std::string& selector : selectors) {
        if (auto problem = problemOf({key, &selector, true}))
            return problem;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> selectorProblem(const SiteLayout& layout)
{
    if (auto problem = problemOfList("inbox", layout.inboxPage, true))
        return problem;
    if (auto problem = problemOfList("signedOut", layout.signedOutPage, false))
        return problem;
    const NamedSelector selectors[] = {
        {"list", &layout.list, true},
        {"rows", &layout.rows, true},
        {"title", &layout.titleText, true},
        {"sender", &layout.senderText, true},
        {"senderAddress.element", &layout.senderAddress, !layout.senderAddressAttribute.empty()},
        {"select.target", &layout.selectTarget, true},
        {"selected", &layout.selectedRow, true},
        {"delete", &layout.deleteControl, true},
        {"checkMail", &layout.checkMailControl, false},
        {"busy", &layout.listBusy, false},
        {"deleteOutcome.confirmed", &layout.deleteConfirmed, !layout.deleteRefused.empty()},
        {"deleteOutcome.refused", &layout.deleteRefused, !layout.deleteConfirmed.empty()},
    };
    for (const NamedSelector& named : selectors) {
        if (auto problem = problemOf(named))
            return problem;
    }
    return std::nullopt;
}

} // namespace quellix::mailpage
