// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/palette_colours.h"

#include <gtest/gtest.h>

namespace quellix::ui {
namespace {

TEST(PaletteColours, ContrastIsTheAccessibilityGuidelinesRatioWhicheverColourComesFirst)
{
    const struct {
        QColor one;
        QColor other;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48}, // the grey that just fails for normal text
        {QColor(0, 0, 255), Qt::white, 8.59},
        {QColor(0xee, 0xee, 0xee), QColor(0x35, 0x35, 0x35), 10.57},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.one.name().toStdString() + " on " + c.other.name().toStdString());
        EXPECT_NEAR(contrastRatio(c.one, c.other), c.ratio, 0.01);
        EXPECT_NEAR(contrastRatio(c.other, c.one), c.ratio, 0.01);
    }
}

TEST(PaletteColours, APaletteIsDarkByItsWindowColour)
{
    const struct {
        QColor window;
        QColor text;
        bool dark;
    } cases[] = {
        {QColor(0xef, 0xef, 0xef), Qt::black, false}, {QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xee), true},
        {QColor(0x80, 0x80, 0x80), Qt::black, false}, // the middle counts as light
        {QColor(0x7f, 0x7f, 0x7f), Qt::white, true},  {QColor(0, 0, 0x80), Qt::white, true}, // navy
    };
    for (const auto& c : cases) {
        QPalette palette;
        palette.setColor(QPalette::Window, c.window);
        palette.setColor(QPalette::WindowText, c.text);
        EXPECT_EQ(isDarkPalette(palette), c.dark) << c.window.name().toStdString();
    }
}

TEST(PaletteColours, AColourThatDoesNotReadMovesTowardTheTextColourOnlyAsFarAsNeeded)
{
    enum class Outcome { Kept, Moved, Text };
    const QColor darkGrey(0x35, 0x35, 0x35);
    const QColor lightGrey(0xee, 0xee, 0xee);
    const struct {
        const char* what;
        QColor background;
        QColor wanted;
        QColor text;
        Outcome outcome;
    } cases[] = {
        {"sky blue on blue reads as it is", QColor(0, 0, 255), QColor(0xa6, 0xca, 0xf0), Qt::white, Outcome::Kept},
        {"blue on dark grey does not", darkGrey, QColor(0, 0, 255), lightGrey, Outcome::Moved},
        {"dark blue on black does not", Qt::black, QColor(0, 0, 0x80), Qt::white, Outcome::Moved},
        {"where nothing reads, the text colour is the best there is", QColor(0x6a, 0x6a, 0x6a),
         QColor(0x90, 0x90, 0x90), Qt::black, Outcome::Text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QColor chosen = readableOn(c.background, c.wanted, c.text);
        if (c.outcome != Outcome::Text) {
            EXPECT_GE(contrastRatio(chosen, c.background), kReadableContrast) << chosen.name().toStdString();
        }
        switch (c.outcome) {
        case Outcome::Kept:
            EXPECT_EQ(chosen, c.wanted);
            break;
        case Outcome::Moved: {
            EXPECT_NE(chosen, c.wanted);
            EXPECT_NE(chosen, c.text);
            // On the way from the wanted colour to the text's, and no further than needed: a
            // tenth of the way back toward the wanted colour does not read yet.
            const double share = (chosen.blueF() - c.wanted.blueF()) / (c.text.blueF() - c.wanted.blueF());
            EXPECT_EQ(blend(c.wanted, c.text, share).name(), chosen.name());
            EXPECT_LT(contrastRatio(blend(c.wanted, c.text, share - 0.1), c.background), kReadableContrast);
            break;
        }
        case Outcome::Text:
            EXPECT_EQ(chosen, c.text);
            break;
        }
    }
}

} // namespace
} // namespace quellix::ui
