// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/clock.h"

namespace quellix::checking {

Clock systemClock()
{
    return [] { return std::chrono::system_clock::now(); };
}

} // namespace quellix::checking
