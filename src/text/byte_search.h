// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace quellix::text {

// Where the byte `c` first stands in `text` at or after `from`, or the text's size when it does
// not; memchr does the looking, so long pages and logs are searched at memory speed.
inline std::size_t nextByte(std::string_view text, std::size_t from, char c) noexcept
{
    if (from >= text.size())
        return text.size();
    const void* hit = std::memchr(text.data() + from, c, text.size() - from);
    return hit == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

// Where either of two bytes next stands, asked at rising positions: each byte's next place is
// looked for with nextByte and kept until it is passed, so the text is read once for both.
class NextOfTwoBytes {
public:
    NextOfTwoBytes(std::string_view text, char first, char second) noexcept
        : text_(text), first_(first), second_(second), nextFirst_(nextByte(text, 0, first)),
          nextSecond_(nextByte(text, 0, second))
    {
    }

    // Where `first` or `second` first stands at or after `from`, or the text's size when
    // neither does; `from` is never lower than in the call before.
    std::size_t at(std::size_t from) noexcept
    {
        if (nextFirst_ < from)
            nextFirst_ = nextByte(text_, from, first_);
        if (nextSecond_ < from)
            nextSecond_ = nextByte(text_, from, second_);
        return std::min(nextFirst_, nextSecond_);
    }

private:
    std::string_view text_;
    char first_;
    char second_;
    std::size_t nextFirst_;
    std::size_t nextSecond_;
};

} // namespace quellix::text
