// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPalette>

#include <utility>

namespace quellix::ui {

// The contrast a text needs with what lies under it to be read easily: 4.5 to 1, as
// accessibility guidelines ask of normal-sized text.
inline constexpr double kReadableContrast = 4.5;

// How far apart two colours are to a reader: from 1 (the same brightness) to 21 (black on
// white), by the colours' relative luminance as accessibility guidelines define it.
double contrastRatio(const QColor& one, const QColor& other);

// A palette is dark when its window colour is: lightness below 128 of 255. On a light palette
// the program's windows show the colours they were drawn with; on a dark one they take the
// palette's, so the desktop's light text stays readable.
bool isDarkPalette(const QPalette& palette);

// The colour `share` of the way from `from` to `to` (0: `from`, 1: `to`).
QColor blend(const QColor& from, const QColor& to, qreal share);

// A gradient drawn from a palette: from its `base` colour to a tint of its highlight, so the
// text colour that goes with `base` stays readable on the whole of it.
std::pair<QColor, QColor> paletteGradient(const QPalette& palette, QPalette::ColorRole base = QPalette::Window);

// `wanted` if it reads on `background`, else the first step from `wanted` toward `text`
// that does (`text` itself at worst): a link keeps as much of its own colour as it can.
QColor readableOn(const QColor& background, const QColor& wanted, const QColor& text);

} // namespace quellix::ui
