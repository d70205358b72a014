// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace quellix::imap {

// A mail message's title and sender in the form a webmail inbox page gives them, so that a
// rule harvested from a page ("tom &amp; jerry") judges the same mail read over IMAP.
//
// `subjectField` is the Subject header's value as the server sent it (possibly folded, with
// RFC 2047 encoded words in any charset): the title is that value unfolded, without the blanks
// and line end around it, its encoded words decoded to UTF-8 (bytes that cannot be decoded kept
// as they are; see decodeEncodedWords), `&` `<` `>` written `&amp;` `&lt;` `&gt;`, and A–Z
// lowered, as the title scanner lowers them. Unfolding takes out only the line breaks that a
// blank follows: a CR or LF that stands alone or that an encoded word decodes to stays in the
// title, as a page's markup would hold it; the log writes it as a blank and quellix-rules as
// \r or \n.
std::string titleFromSubject(std::string_view subjectField);

// `fromField` is the From header's value as sent: the sender is the first mailbox's display
// name (in a group, its first mailbox's; a group without mailboxes, its name), decoded and
// escaped as a title is but keeping its case, or its bare address when it has no name. A field
// that names no mailbox libetpan can read ("Spammer Name", "<>") gives its own text, unfolded,
// decoded and escaped, so that a sender rule can still be made for it; an empty field gives
// an empty sender.
std::string senderFromFrom(std::string_view fromField);

// The address of the From field's first mailbox as libetpan reads it ("ann@example.org"), for
// the sender lists' address and domain rules; empty when the field begins with a group, names
// no mailbox libetpan can read, or gives one that is no plain address (local part of atoms or
// one quoted string, '@', a domain of letters, digits, '-' and dots). It is neither decoded nor escaped:
// an address holds no encoded words, and rules name addresses as they are written.
std::string senderAddressFromFrom(std::string_view fromField);

} // namespace quellix::imap
