// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a check needs to know about a webmail site's pages: how its inbox and contacts pages
// are told by their addresses, how its message rows and sender cells are marked, how its
// message elements are named, and which controls delete the ticked messages and fetch new
// mail. The values are compile-time constants, so the scanners that read them search for
// fixed markers as fast as for literals of their own.
namespace quellix::mailpage {

struct InboxLayout {
    // The inbox's address contains this word, ASCII letters compared without regard to case.
    std::string_view inboxAddressWord;
    // The contacts page's address contains this word, compared the same way.
    std::string_view contactsAddressWord;

    // A message row runs from its start marker to its end marker (ASCII case ignored), and its
    // class attribute, standing first and unquoted one character after the start marker, is
    // one of the two message classes.
    std::string_view messageRowStart;
    std::string_view messageRowEnd;
    std::string_view newMessageRowClass;
    std::string_view readMessageRowClass;
    // The sender stands alone in a plain cell between these two tags (ASCII case ignored).
    std::string_view senderCellStart;
    std::string_view senderCellEnd;

    // A message's title anchor has the id of this prefix and the message's number in page
    // order, counting from 0; its checkbox has that id followed by the suffix.
    std::string_view messageIdPrefix;
    std::string_view checkboxIdSuffix;

    // The ids of the control that deletes the ticked messages and of the one that fetches new
    // mail.
    std::string_view deleteControlId;
    std::string_view checkMailControlId;

    // The id of the checkbox of the message at `position`.
    std::string checkboxId(std::size_t position) const
    {
        return std::string(messageIdPrefix) + std::to_string(position) + std::string(checkboxIdSuffix);
    }
};

// The pages the program was made for, and the only layout it knows so far.
inline constexpr InboxLayout kClassicLayout{
    .inboxAddressWord = "inbox",
    .contactsAddressWord = "address",
    .messageRowStart = "<tr",
    .messageRowEnd = "</tr>",
    .newMessageRowClass = "class=msgnew",
    .readMessageRowClass = "class=msgold",
    .senderCellStart = "<td>",
    .senderCellEnd = "</td>",
    .messageIdPrefix = "folderviewmsg",
    .checkboxIdSuffix = "checkbox",
    .deleteControlId = "deletetop",
    .checkMailControlId = "checkmailbutton",
};

constexpr const InboxLayout& classicLayout() noexcept
{
    return kClassicLayout;
}

} // namespace quellix::mailpage
