// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace quellix::checking {

// The draws the randomised matcher tests make: numbers below a bound, and texts of random
// length made of a few given bytes, so that patterns, rules and messages overlap often.
class RandomDraw {
public:
    explicit RandomDraw(unsigned seed) : engine_(seed) {}

    // A number from 0 to bound - 1.
    std::size_t pick(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(engine_); }

    // A text of 0 to maxLength bytes, each one of `bytes`.
    std::string text(std::string_view bytes, std::size_t maxLength)
    {
        std::string out(pick(maxLength + 1), '\0');
        for (char& c : out)
            c = bytes[pick(bytes.size())];
        return out;
    }

private:
    std::mt19937 engine_;
};

} // namespace quellix::checking
