// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quellix::test {

// The UIDs an IMAP set of UIDs names ("2,5:7": 2, 5, 6, 7), in the order it names them, as a
// server reads it. Ranges written high to low ("7:5") name the same UIDs; "*" is not read.
inline std::vector<std::uint32_t> uidsNamedBy(std::string_view text)
{
    std::vector<std::uint32_t> uids;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string piece(text.substr(start, end - start));
        const std::size_t colon = piece.find(':');
        std::uint64_t first = std::stoul(piece.substr(0, colon));
        std::uint64_t last = colon == std::string::npos ? first : std::stoul(piece.substr(colon + 1));
        if (last < first)
            std::swap(first, last);
        for (std::uint64_t uid = first; uid <= last; ++uid)
            uids.push_back(static_cast<std::uint32_t>(uid));
        start = end + 1;
    }
    return uids;
}

} // namespace quellix::test
