// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mailpage/layout_row.h"
#include "mailpage/page_tree.h"
#include "mailpage/site_layout.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

// A saved page read through site layouts without a browser, as the check reads the live page:
// which layout's inbox or sign-in page it is, and the inbox's shown rows. A selector a layout
// gets wrong matches nothing here.
namespace quellix::mailpage {

struct PageRecognition {
    enum class State {
        Unrecognised, // no layout's inbox or sign-in page
        Inbox,        // `layout`'s inbox
        SignedOut,    // `layout`'s site asks the user to sign in
    };
    State state = State::Unrecognised;
    std::size_t layout = 0; // index into the layouts asked, when recognised

    friend bool operator==(const PageRecognition&, const PageRecognition&) = default;
};

// The first of `layouts` whose inbox selectors all match an element of the page; failing
// that, the first whose sign-in selectors (when it has any) all do.
PageRecognition recognise(const PageTree& page, std::span<const SiteLayout> layouts);

// The rows of the page that `layout`'s row selector matches and that are shown, in page
// order: a row is hidden by a style attribute whose display is none, or by the hidden
// attribute, on it or on an element around it. Each with the title's, the sender's and the
// address's first match in the row (empty when none matches). What the rows hold together is
// bounded as a page scan's result is: a page whose rows nest, each naming the rest of the page
// again, gives the rows up to the bound.
std::vector<LayoutRow> readLayoutRows(const PageTree& page, const SiteLayout& layout);

} // namespace quellix::mailpage
