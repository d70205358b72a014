// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mailpage/site_layout.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::checking {

// One message box the check wants ticked: the checkbox's id and the markup of the message row
// whose title and sender were judged, as the page text gave it. The box is ticked only while
// it stands in a row whose markup is exactly that.
struct TickRequest {
    std::string checkboxId;
    std::string row;
};

// What became of one requested box.
enum class TickState {
    Ticked,
    Missing,      // no element has the id
    NotACheckbox, // the element with the id is something else
    OtherRow,     // the box stands in no row, or in one that is not the row judged
    NotTicked,    // the page would not let the box stay ticked
};

struct TickReport {
    std::vector<TickState> states; // one per request, in order
    // Boxes the check did not ask for that stayed ticked (their ids, or their names where
    // they have no id): pressing delete now would take those messages too.
    std::vector<std::string> strayTicked;
    // The button was found and pressed.
    bool pressed = false;
    // Fields of the delete's form, its button's own value among them, that select messages
    // the check did not ask for (their names, or their ids where they have no name): hidden
    // inputs and the like that name a message by its box's id, or that go under the name of
    // the message boxes with a value no ticked box has.
    std::vector<std::string> straySelections;
    // What the delete's form holds that cannot be looked into, so the press might take
    // anything from it: frames of another origin (their addresses) and controls of the
    // page's own making, whose value is their own (their tags, such as "<x-pick>").
    std::vector<std::string> unseenParts;
};

// One message row a check on a site layout wants selected: its identity and the title and
// sender judged, in the form the layout's reading gave them.
struct RowSelectRequest {
    std::string identity;
    std::string title;
    std::string sender;
};

// What became of one requested row.
enum class RowSelectState {
    Selected,
    Missing,     // no shown row has the identity, or more than one has it
    Changed,     // the row no longer shows the title and sender judged
    NotSelected, // the page would not select the row
};

// What the site told of a delete pressed on a layout that names the notices of its outcome.
enum class DeleteOutcome {
    NotTold,   // the layout names no such notices, or delete was not pressed
    Confirmed, // a new confirmation showed while the rows stayed away and the page stayed the inbox
    Refused,   // a new refusal showed
    PageLeft,  // the page went away, or is no longer the inbox (its sign-in page, say)
    RowsBack,  // a row the press took is shown again
    NoAnswer,  // neither came in time, or the page stopped answering
};

struct RowSelectReport {
    std::vector<RowSelectState> states; // one per request, in order
    // Shown rows the page kept selected that the check did not ask for (their identities, or
    // their titles where they have none).
    std::vector<std::string> straySelected;
    // The delete control was found and pressed.
    bool pressed = false;
    // Why delete was not pressed although every row was selected, such as "the page has no
    // delete control"; empty otherwise.
    std::string notPressedBecause;
    // The requested rows the page removed or hid after the press (their identities): the
    // only ones deleted, and on a layout that names the notices of a delete's outcome only
    // once the site confirmed it.
    std::vector<std::string> removed;
    DeleteOutcome deleteOutcome = DeleteOutcome::NotTold;
};

// The buttons and boxes of the inbox page that a check works. Each call is one round trip to
// the page, and throws std::runtime_error when the page did not answer.
class InboxControls {
public:
    virtual ~InboxControls() = default;

    // Ticks exactly the requested boxes that stand in their judged rows, never toggling one
    // that is ticked already, and unticks every other box of the page (in its open shadow
    // roots and its frames of the same origin too). Then, when one of them is ticked, no other
    // box stayed ticked, no field of the delete's form selects another message and the form
    // holds nothing that cannot be looked into, presses the element with the id `button`, so
    // the press takes exactly the requested messages. A field names a message by its element
    // id: `messageIdPrefix` (any case) and the message's number.
    virtual TickReport tickAndPress(std::span<const TickRequest> requests, std::string_view button,
                                    std::string_view messageIdPrefix) = 0;

    // On a page read through `layout`: clears the page's selection, selects exactly the
    // requested rows by identity, and checks that the shown selected rows are exactly those
    // and that each still shows the title and sender judged (its texts read again, not its
    // markup). Only then presses the layout's delete control, and reports which of the rows
    // the page removed or hid. Anything else (a row gone or changed, a selection the page
    // keeps elsewhere) clears the selection again and presses nothing. Selecting never opens
    // a message. When the layout names the notices of a delete's outcome, a press is followed
    // by waiting, within a bound and taking no user input, until the site tells the outcome.
    virtual RowSelectReport selectRowsAndPress(const mailpage::SiteLayout& layout,
                                               std::span<const RowSelectRequest> requests) = 0;

    // Clicks the element with this id; false when the page has none.
    virtual bool clickElementById(std::string_view id) = 0;
    // Clicks the first element the selector matches; false when it matches none.
    virtual bool clickFirstMatch(std::string_view selector) = 0;
};

} // namespace quellix::checking
