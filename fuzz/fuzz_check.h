// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <cstdlib>

namespace quellix::fuzz {

// A broken promise of the code under test: named on stderr, then an abort, which libFuzzer
// records as a crash together with the input that caused it.
inline void require(bool holds, const char* promise)
{
    if (!holds) {
        std::fprintf(stderr, "broken promise: %s\n", promise);
        std::abort();
    }
}

} // namespace quellix::fuzz
