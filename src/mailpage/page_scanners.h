// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The scanners read the page text as the browser host serialises it: tag names in upper
// case, simple attribute values unquoted. Every position of the text is tried as the start
// of a fragment, so nested and overlapping fragments each count. None reads outside the text,
// and each runs in time proportional to the page plus what it returns, also on pages whose
// markers never close.
//
// What one scan returns is bounded by the page's size: its items' bytes, with the size of a
// std::string added for each, stay within four times the page's size plus 1 MiB. A page
// whose fragments never close can name the same text once for every fragment that reaches
// it; a scan that reaches the bound stops there and returns the items found so far, which
// begin its full result. A page whose fragments close stays far below the bound.
namespace quellix::mailpage {

// Message titles in page order, lower-cased (ASCII only). An anchor ("<A", upper-case A
// only, up to "</A>") yields its text once for every position in it where "id" (any case),
// one further character and "folderviewmsg" (exact) stand inside a tag; such words in the
// text between tags name nothing.
std::vector<std::string> extractTitles(std::string_view page);

// Senders in page order, as the page spells them: the plain cells ("<td>" exactly, any case,
// through "</td>") of the message rows ("<tr" + one character + "class=msgnew" or
// "class=msgold", up to "</tr>") that hold no markup, are not empty and close within their
// row. A row nested in another counts its cells for both.
std::vector<std::string> extractSenders(std::string_view page);

// The senders as extractSenders gives them, each with the message row it stands in, from its
// "<tr" through its "</tr>" (to the page's end for a row that never closes): views into `page`,
// within the same budget.
struct SenderInRow {
    std::string_view sender;
    std::string_view row;
};
std::vector<SenderInRow> extractSendersInRows(std::string_view page);

// Contact names in page order, as the page spells them: from every "<span" fragment (up to
// "</span>", any case) holding "contactname" (any case), the text after the last ">" once
// the fragment's last four characters are dropped.
std::vector<std::string> extractContactNames(std::string_view page);

// The text after the last ">" that stands before the fragment's final character (the final
// character always belongs to it), less one trailing blank. Empty for an empty fragment.
std::string_view textAfterLastTag(std::string_view fragment) noexcept;

} // namespace quellix::mailpage
