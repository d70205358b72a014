// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/utf8_cut.h"

namespace quellix::text {
namespace {

bool isContinuation(unsigned char byte) noexcept
{
    return (byte & 0xC0) == 0x80;
}

// Length of the sequence a lead byte starts, or 0 when the byte cannot start one.
std::size_t sequenceLength(unsigned char lead) noexcept
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

} // namespace

std::string_view cutWithoutSplittingUtf8(std::string_view text, std::size_t maxBytes) noexcept
{
    if (text.size() <= maxBytes)
        return text;
    // Only a character that straddles the cut matters: find where it starts.
    std::size_t lead = maxBytes;
    while (lead > 0 && maxBytes - lead < 3 && isContinuation(static_cast<unsigned char>(text[lead])))
        --lead;
    if (lead == maxBytes)
        return text.substr(0, maxBytes);
    const std::size_t length = sequenceLength(static_cast<unsigned char>(text[lead]));
    if (length == 0 || lead + length <= maxBytes || lead + length > text.size())
        return text.substr(0, maxBytes);
    for (std::size_t i = lead + 1; i < lead + length; ++i) {
        if (!isContinuation(static_cast<unsigned char>(text[i])))
            return text.substr(0, maxBytes);
    }
    return text.substr(0, lead);
}

} // namespace quellix::text
