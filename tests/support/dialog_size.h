// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

namespace quellix::test {

// Whether `size` is at least `smallest` in both directions: the size a dialog was drawn at
// is the least it shows, and a larger desktop font makes it larger.
inline bool atLeast(QSize size, QSize smallest)
{
    return size.width() >= smallest.width() && size.height() >= smallest.height();
}

} // namespace quellix::test
