// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// A webmail site's inbox as a layout file describes it: CSS selectors into the page, so that a
// check can read the messages of a site the program was not built for and tick them safely.
// Every selector uses the subset that both the browser and the rules tool's reader of saved
// pages understand: type, `*`, `#id`, `.class`, `[attr]`, `[attr=v]`, `[attr~=v]`, `[attr^=v]`,
// `[attr$=v]`, `[attr*=v]` (values bare or quoted), the descendant and child combinators, and
// lists separated by commas. Selectors "in the row" are asked of the row element, as
// Element.querySelector does: the first match among its descendants.
namespace quellix::mailpage {

// How a row is selected (ticked) without opening the message.
enum class SelectGesture {
    Click,        // a plain click on the target, such as the row's own checkbox
    ControlClick, // mouse down and up with the Control key held on the target
};

struct SiteLayout {
    // The file's name without ".json": how the user and the rules tool name the layout.
    std::string name;
    // What the user is shown, such as "Roundcube (elastic skin)".
    std::string caption;

    // The page is this site's inbox when each of these selectors matches an element.
    std::vector<std::string> inboxPage;
    // The page asks the user to sign in (again) when each of these matches; empty when the
    // layout cannot tell.
    std::vector<std::string> signedOutPage;

    // The element that holds the message rows; what changes in it is watched.
    std::string list;
    // The message rows, each matched element one message, in page order. A row that is not
    // shown (display: none on it or around it) is no message any more.
    std::string rows;
    // The row's attribute that names its message for the site; a row without it, or one
    // sharing its value with another row, is judged but never ticked.
    std::string identityAttribute;
    // In the row: the element whose text is the title, and the one whose text is the sender.
    std::string titleText;
    std::string senderText;
    // In the row: the element and its attribute holding the sender's address; both empty when
    // the site does not show it.
    std::string senderAddress;
    std::string senderAddressAttribute;

    // In the row: what to press to select the row, and how.
    SelectGesture selectGesture = SelectGesture::Click;
    std::string selectTarget;
    // A row matching this selector (the row itself) is selected.
    std::string selectedRow;

    // In the page: the control that deletes the selected messages, and the one that fetches
    // new mail; the first match counts.
    std::string deleteControl;
    std::string checkMailControl;
    // In the page: matches while the list is being loaded; empty when the site shows nothing.
    std::string listBusy;
    // In the page: the notices by which the site tells how a delete went once its server has
    // answered, the one that it was done and the one that it was not. A site may hide the rows
    // at the press, before its server has moved anything; with these, a delete counts only
    // once a new confirmation shows. Both empty when the layout names none: the rows gone
    // right after the press count then.
    std::string deleteConfirmed;
    std::string deleteRefused;
    bool tellsDeleteOutcome() const { return !deleteConfirmed.empty() && !deleteRefused.empty(); }
    // The site changes the list by script, without loading a page (delete, check-mail, its
    // own refresh): the list settling after a change counts as a page load.
    bool changesInPlace = false;
};

} // namespace quellix::mailpage
