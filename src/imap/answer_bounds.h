// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace quellix::imap {

// How much a server may send before the session counts the connection as lost, so that no
// answer, however made, takes more memory than a few times these figures. Each is far above
// what a real server sends for the commands the session gives: headers are fetched in
// batches of at most 1,000 messages, at most 8 KiB of header each.

// One line of an answer, outside its literals (libetpan keeps a whole line in memory).
inline constexpr std::size_t kMaxAnswerLineBytes = 16u << 20;
// One literal, refused as soon as it is announced, before libetpan reserves room for it.
inline constexpr std::size_t kMaxLiteralBytes = 1u << 20;
// Everything the server sends after one command, literals included.
inline constexpr std::size_t kMaxCommandAnswerBytes = 32u << 20;
// Untagged answers ("* ...") after one command.
inline constexpr std::size_t kMaxUntaggedAnswers = 20000;

} // namespace quellix::imap
