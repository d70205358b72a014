// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace quellix::imap {

// A mail message's title and sender in the form a webmail inbox page gives them, so that a
// rule harvested from a page ("tom &amp; jerry") judges the same mail read over IMAP.
//
// `subjectField` is the Subject header's value as the server sent it (possibly folded, with
// RFC 2047 encoded words in any charset): the title is that value unfolded, its encoded words
// decoded to UTF-8 (bytes that cannot be decoded kept as they are), `&` `<` `>` written
// `&amp;` `&lt;` `&gt;`, and A–Z lowered, as the title scanner lowers them.
std::string titleFromSubject(std::string_view subjectField);

// `fromField` is the From header's value as sent: the sender is the first mailbox's display
// name, decoded and escaped as a title is but keeping its case, or its bare address when it
// has no name; empty for an empty or unreadable field.
std::string senderFromFrom(std::string_view fromField);

} // namespace quellix::imap
