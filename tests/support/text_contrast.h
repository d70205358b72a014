// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How readable a widget's text is where it is drawn: read from the pixels of a window grabbed
// with the text and again with the text's colour made transparent, so "behind" is whatever
// the window paints under the text (a gradient, bands, a panel).
#include "ui/palette_colours.h"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace quellix::test {

// A palette of the kind dark desktops use: light grey text on dark grey, a blue highlight.
// The roles it leaves alone keep the application's (so its link colour stays the light
// palette's blue).
inline QPalette darkPalette()
{
    QPalette dark;
    for (const auto role : {QPalette::Window, QPalette::Button, QPalette::AlternateBase})
        dark.setColor(role, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    for (const auto role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText, QPalette::HighlightedText})
        dark.setColor(role, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    dark.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    return dark;
}

// Whether a drawn colour is `expected` but for the rounding of a gradient's steps.
inline bool nearlyColour(QColor drawn, QColor expected)
{
    return std::abs(drawn.red() - expected.red()) + std::abs(drawn.green() - expected.green()) +
               std::abs(drawn.blue() - expected.blue()) <=
           6;
}

struct TextReading {
    // The text colour the widget's palette gives.
    QColor text;
    // The lowest contrast between that colour and any pixel behind the widget.
    double worstContrast = 21;
    // How close (sum of the channels' differences) the drawn pixels come to the text colour:
    // small when the text is really drawn in it.
    int closestToText = 255 * 3;
};

// Reads `widget`'s text, drawn in its palette's `role` colour, as it shows in `window`; only
// in `part` of the widget (in its own coordinates) where that is given.
inline TextReading readText(QWidget& window, QWidget& widget, QPalette::ColorRole role, QRect part = {})
{
    TextReading reading;
    const QPalette kept = widget.palette();
    const bool keptExplicit = widget.testAttribute(Qt::WA_SetPalette);
    reading.text = kept.color(role);
    if (part.isNull())
        part = widget.rect();
    const QRect area(widget.mapTo(&window, part.topLeft()), part.size());
    const QImage withText = window.grab().toImage();
    QPalette hidden = kept;
    hidden.setColor(role, Qt::transparent);
    widget.setPalette(hidden);
    const QImage behind = window.grab().toImage();
    widget.setPalette(keptExplicit ? kept : QPalette());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            reading.worstContrast = std::min(reading.worstContrast,
                                             ui::contrastRatio(reading.text, behind.pixelColor(x, y)));
            const QColor drawn = withText.pixelColor(x, y);
            reading.closestToText = std::min(reading.closestToText, std::abs(drawn.red() - reading.text.red()) +
                                                                        std::abs(drawn.green() - reading.text.green()) +
                                                                        std::abs(drawn.blue() - reading.text.blue()));
        }
    }
    return reading;
}

} // namespace quellix::test
