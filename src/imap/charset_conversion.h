// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quellix::imap {

// `bytes` in the charset `charset` (a MIME name such as "iso-8859-1" or "Windows-1252", any
// case, a "*LANGUAGE" suffix ignored) as UTF-8. A byte the charset cannot convert, and an
// incomplete character at the end, are kept as they are, and so are all the bytes of a charset
// the system does not know: the title then holds what the mail held rather than "?" or nothing.
//
// Each thread keeps the converters of the charsets it used last open (and remembers the last
// unknown ones), so that the words of a mailbox do not open one each; a kept converter starts
// every conversion in its charset's initial state.
std::string convertToUtf8(std::string_view bytes, std::string_view charset);

// How many charsets' converters a thread keeps at most, the least recently used closed first.
inline constexpr std::size_t kConvertersKept = 8;

// How many the calling thread keeps now.
std::size_t convertersKept();

} // namespace quellix::imap
