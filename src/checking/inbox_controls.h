// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
};

// The buttons and boxes of the inbox page that a check works. Each call is one round trip to
// the page, and throws std::runtime_error when the page did not answer.
class InboxControls {
public:
    virtual ~InboxControls() = default;

    // Ticks exactly the requested boxes that stand in their judged rows, never toggling one
    // that is ticked already, and unticks every other box of the page. Then, when one of them
    // is ticked and no other box stayed ticked, presses the element with the id `button`, so
    // the press takes exactly the requested messages.
    virtual TickReport tickAndPress(std::span<const TickRequest> requests, std::string_view button) = 0;

    // Clicks the element with this id; false when the page has none.
    virtual bool clickElementById(std::string_view id) = 0;
};

} // namespace quellix::checking
