// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/palette_colours.h"

#include <algorithm>
#include <cmath>

namespace quellix::ui {
namespace {

// How much of the palette's highlight colour tints the far end of a palette gradient: enough
// to show the gradient, little enough to keep the base colour's contrast with its text.
constexpr qreal kHighlightTint = 0.2;

// The steps by which a colour that does not read is moved toward the text colour.
constexpr int kReadableSteps = 10;

double relativeLuminance(const QColor& colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

} // namespace

double contrastRatio(const QColor& one, const QColor& other)
{
    const double first = relativeLuminance(one);
    const double second = relativeLuminance(other);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

bool isDarkPalette(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor blend(const QColor& from, const QColor& to, qreal share)
{
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * share),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * share),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * share));
}

std::pair<QColor, QColor> paletteGradient(const QPalette& palette, QPalette::ColorRole base)
{
    const QColor from = palette.color(base);
    return {from, blend(from, palette.color(QPalette::Highlight), kHighlightTint)};
}

QColor readableOn(const QColor& background, const QColor& wanted, const QColor& text)
{
    for (int step = 0; step < kReadableSteps; ++step) {
        const QColor tried = blend(wanted, text, static_cast<qreal>(step) / kReadableSteps);
        if (contrastRatio(tried, background) >= kReadableContrast)
            return tried;
    }
    return text;
}

} // namespace quellix::ui
