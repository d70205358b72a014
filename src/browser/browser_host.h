// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/inbox_controls.h"
#include "mailpage/layout_row.h"
#include "mailpage/site_layout.h"

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::browser {

// A browser operation that failed, such as asking for the address when no HTML document is
// loaded ("It's not html document") or going back with no earlier page.
class BrowserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The top-level document as one answer of the page: its text and its address together.
struct PageSnapshot {
    std::string text;               // as documentText gives it
    std::optional<std::string> url; // none when no HTML document is loaded

    // The address, as documentUrl gives it: throws BrowserError("It's not html document")
    // when no HTML document was loaded.
    const std::string& address() const
    {
        if (!url)
            throw BrowserError("It's not html document");
        return *url;
    }
};

// The top-level document read through the site layouts the program knows.
struct LayoutPageRead {
    enum class State {
        Unrecognised, // no layout's inbox or sign-in page
        Inbox,        // `layout`'s inbox; `rows` are its messages
        SignedOut,    // `layout`'s site asks the user to sign in
    };
    State state = State::Unrecognised;
    std::size_t layout = 0;                // index into the layouts asked, when recognised
    bool listBusy = false;                 // the inbox's list is still being loaded
    std::vector<mailpage::LayoutRow> rows; // the shown rows, in page order
    std::optional<std::string> url;        // none when no HTML document is loaded

    // The layout of `layouts` (the ones asked) that recognised the page; none when none did,
    // or when the page script named an index that is not there.
    const mailpage::SiteLayout* recognisedLayout(std::span<const mailpage::SiteLayout> layouts) const
    {
        return state == State::Unrecognised || layout >= layouts.size() ? nullptr : &layouts[layout];
    }
};

// What the program needs of the embedded browser; every operation acts on the top-level
// document, never on a frame's (but for the ticking, which also unticks the boxes of the
// frames it can read, so that the delete takes nothing from them). Each one is synchronous
// to its caller: it returns when the engine has answered (or a bound has passed), and an
// event that arrives meanwhile is handled after the operation. The controls a check works
// (ticking the spam, clicking an element by its id) are the browser's too; their failures are
// BrowserErrors.
class BrowserHost : public checking::InboxControls {
public:
    // The live top-level document in the form the page scanners read (tag names in upper
    // case, simple attribute values unquoted), as UTF-8, followed by one CR LF; empty when no
    // HTML document is loaded.
    virtual std::string documentText() = 0;

    // The top-level document's address. Throws BrowserError("It's not html document") when
    // no HTML document is loaded.
    virtual std::string documentUrl() = 0;

    // Text and address read at once, so the page cannot change between the two.
    virtual PageSnapshot snapshot() = 0;

    // Recognises the document by the first of `layouts` whose inbox (or, failing that, whose
    // sign-in page) it is, and reads that inbox's rows, address and state at once.
    virtual LayoutPageRead readThroughLayouts(std::span<const mailpage::SiteLayout> layouts) = 0;

    // True while a page is loading.
    virtual bool isBusy() const = 0;

    // Starts loading the address; a blank address does nothing.
    virtual void navigate(std::string_view address) = 0;

    // Shows a local file's bytes as the document, at the address about:blank (so its links
    // to web addresses work). Throws BrowserError when the file cannot be read (its text is
    // the file error's, such as "File not found") or is too large to show.
    virtual void loadDocumentFromFile(const std::string& path) = 0;

    // Each throws BrowserError when it cannot be done (no earlier or later page).
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void stop() = 0;
};

} // namespace quellix::browser
