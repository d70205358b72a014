// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quellix::imap {

// The longest command line a session sends, its tag and CRLF included. Servers refuse lines
// beyond a limit of their own (Dovecot's can be set as low as 8 kB), and RFC 7162 (section 4)
// asks clients to keep their lines within 8,192 bytes; 8,000 stays below that with room for a
// server that counts a little differently.
inline constexpr std::size_t kCommandLineBytes = 8000;

// The longest piece of a set, "4294967294:4294967295": a set must have room for at least one.
inline constexpr std::size_t kLongestUidRange = 21;

// UIDs as one command names them.
struct UidSet {
    std::vector<std::uint32_t> uids; // lowest first, each once
    std::string text;                // in IMAP's form: each run of UIDs one range, "2,5:7"
};

// `uids` (in any order, repeats allowed) as the fewest sets, in the order of the UIDs, that
// each name at most `maxUids` UIDs and take at most `maxBytes` bytes (at least
// kLongestUidRange) written out: each set holds as many of the UIDs left as fit, a run of
// UIDs split between two sets where the first has room for part of it.
std::vector<UidSet> joinedUidSets(std::vector<std::uint32_t> uids, std::size_t maxBytes, std::size_t maxUids);

} // namespace quellix::imap
