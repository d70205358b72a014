// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace quellix::imap {

// `text` (an unfolded header value or display name) with its RFC 2047 encoded words, such as
// "=?iso-8859-1?Q?caf=E9?=", decoded to UTF-8; everything else stays byte for byte, raw 8-bit
// bytes and runs of blanks included.
//
// An encoded word is taken only when it is whole and well made: "=?", a charset, "?", Q or B,
// "?", text of printable ASCII without blanks (Q: every '=' followed by two hex digits; B: the
// base64 alphabet), "?=". A word that is not stays as it is written, since decoding it would
// guess at what the sender meant. Blanks between two encoded words are dropped, and the bytes
// of neighbouring words in one charset are converted together, so that a character split
// between them comes out whole. Bytes the charset cannot convert are kept as they are (see
// convertToUtf8), and so is a decoded CR or LF.
std::string decodeEncodedWords(std::string_view text);

} // namespace quellix::imap
