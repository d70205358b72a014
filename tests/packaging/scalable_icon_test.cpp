// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/icon_set.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <gtest/gtest.h>

#include <cstdlib>

namespace quellix {
namespace {

QImage renderedSvg(QSvgRenderer& svg, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    return image;
}

int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

// The menu's scalable icon and the window's icon are one picture: the SVG rendered at each size
// of the PNG icons matches the program's own drawing.
TEST(ScalableIcon, IsTheDrawingOfTheWindowIcon)
{
    QSvgRenderer svg(QStringLiteral(QUELLIX_SOURCE_DIR "/data/quellix.svg"));
    ASSERT_TRUE(svg.isValid());
    for (const int pixels : ui::kApplicationIconSizes) {
        SCOPED_TRACE(pixels);
        const QImage drawn =
            ui::applicationIcon().pixmap(pixels, pixels).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage scalable = renderedSvg(svg, pixels);
        ASSERT_EQ(drawn.size(), scalable.size());
        int worst = 0;
        long long total = 0;
        for (int y = 0; y < pixels; ++y) {
            for (int x = 0; x < pixels; ++x) {
                const int difference = channelDifference(drawn.pixel(x, y), scalable.pixel(x, y));
                worst = std::max(worst, difference);
                total += difference;
            }
        }
        // Qt draws both the same way today; a shape a unit off or a colour off by more than
        // a few steps shows far above these bounds.
        EXPECT_LE(worst, 8);
        EXPECT_LE(double(total) / (pixels * pixels), 0.25);
    }
}

} // namespace
} // namespace quellix
