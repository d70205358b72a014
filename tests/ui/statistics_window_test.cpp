// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/statistics_window.h"

#include "support/docs_picture.h"
#include "support/text_contrast.h"

#include <QApplication>
#include <QChartView>
#include <QGraphicsTextItem>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quellix::ui {
namespace {

using namespace std::chrono;

// Thirty days of spam up to the last day of 2026, the most on the last, and three rules.
checking::SpamStatistics monthOfSpam()
{
    // The counts climb by seven per slot, from 0 in slot 0 to 203 in slot 29, so the fixture
    // covers an empty day as well as three-digit values on the count axis.
    checking::SpamStatistics statistics;
    statistics.lastDay = year_month_day(year(2026), December, day(31));
    for (std::size_t slot = 0; slot < statistics.dailySpam.size(); ++slot)
        statistics.dailySpam[slot] = slot * 7;
    // Each entry pairs the text of a rule with its number of hits.
    statistics.topRules = {{"spam_list=pills partial match", 40}, {"Friends_list=boss perfect match", 12}};
    return statistics;
}

// One label as a user sees it, with its rectangle already mapped to the window so that it can be
// compared both with the window's edges and with other labels.
struct ShownLabel {
    QString text;
    QRect rect; // in the window's coordinates
};

// The chart's axis labels as they show: drawn, where the window shows them.
std::vector<ShownLabel> shownAxisLabels(StatisticsWindow& window)
{
    auto* view = window.findChild<QChartView*>(QStringLiteral("DailySpamChart"));
    std::vector<ShownLabel> shown;
    // The scene lists nested items too, so the labels are found without knowing which chart
    // element owns them. The cast keeps the text items, and hidden or empty ones are dropped
    // because they take no visible room.
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (text == nullptr || !text->isVisible() || text->toPlainText().isEmpty())
            continue;
        // Of the text's box only the lines count, not the blank margin around them.
        const qreal margin = text->document()->documentMargin();
        // The document margin lies on all four sides of the bounding box. Left in, it would make
        // neighbouring labels count as overlapping while their glyphs are still apart.
        const QRectF lines = text->boundingRect().adjusted(margin, margin, -margin, -margin);
        // Mapping a rectangle to the scene yields a polygon, since an item may be rotated. The
        // bounding rectangle of that polygon in the view is what the label covers on screen.
        const QRect inView = view->mapFromScene(text->mapToScene(lines)).boundingRect();
        // The view's mapping ends in viewport coordinates, so the step to the window starts from
        // the viewport and not from the view, whose frame may shift it.
        shown.push_back({text->toPlainText(),
                         QRect(view->viewport()->mapTo(&window, inView.topLeft()), inView.size())});
    }
    return shown;
}

// The application font is global to the process, so the fixture remembers it before a test body
// runs and puts it back afterwards, even when a fatal assertion ends the test early.
class StatisticsWindowTest : public ::testing::Test {
protected:
    ~StatisticsWindowTest() override { QApplication::setFont(desktopFont_); }

    const QFont desktopFont_ = QApplication::font();
};

TEST_F(StatisticsWindowTest, EveryAxisLabelShowsWholeAndApartAtTheDesktopsFontAndALargerOne)
{
    QFont larger = desktopFont_;
    larger.setPointSizeF(desktopFont_.pointSizeF() * 1.6);
    const struct {
        const char* what;
        // Set before the window is built, while the font below takes over once it is on screen.
        // They differ in just one case, which checks that a live font change lays the labels out
        // again.
        QFont opening;
        QFont shown;
        QPalette palette;
        // The name of its picture for the README, if it has one.
        const char* picture;
    } cases[] = {
        {"the desktop's font", desktopFont_, desktopFont_, QApplication::palette(), "statistics-window.png"},
        {"a font 1.6 times as large", larger, larger, QApplication::palette(), nullptr},
        {"the font grown while the window shows", desktopFont_, larger, QApplication::palette(), nullptr},
        {"a dark palette", desktopFont_, desktopFont_, test::darkPalette(), "statistics-window-dark.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::setFont(c.opening);
        StatisticsWindow window;
        window.setPalette(c.palette);
        window.showStatistics(monthOfSpam());
        window.show();
        // Label positions mean something only once the window has been laid out and exposed. A
        // failure here ends the whole test, including the cases still to come.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setFont(c.shown);
        // Runs the event loop for a moment, so that the font change and the repositioning it
        // causes are handled before anything is measured.
        QTest::qWait(50);

        if (c.picture != nullptr)
            test::saveDocsPicture(window, QString::fromLatin1(c.picture));
        // This holds the labels of both axes, so the overlap check below also compares dates with
        // counts.
        const std::vector<ShownLabel> labels = shownAxisLabels(window);
        std::vector<QString> texts;
        for (const ShownLabel& label : labels)
            texts.push_back(label.text);
        // Every day from 12/02 to today, 12/31, each once.
        for (int day = 2; day <= 31; ++day) {
            // The day is padded to two digits, so day 2 becomes 12/02.
            const QString stamp = QStringLiteral("12/%1").arg(day, 2, 10, QLatin1Char('0'));
            // A count of 0 means the stamp is missing or was shortened, and 2 means a day was
            // labelled twice.
            EXPECT_EQ(std::ranges::count(texts, stamp), 1) << stamp.toStdString();
        }
        for (const ShownLabel& label : labels) {
            SCOPED_TRACE(label.text.toStdString());
            // The whole rectangle must lie inside, so a label cut off at an edge fails.
            EXPECT_TRUE(window.rect().contains(label.rect)) << "outside the window";
            for (const ShownLabel& other : labels) {
                // Labels are told apart by address and not by text, so two with the same text are
                // still compared.
                if (&other != &label) {
                    EXPECT_FALSE(label.rect.intersects(other.rect)) << "overlaps " << other.text.toStdString();
                }
            }
        }
    }
}

TEST_F(StatisticsWindowTest, CloseAndEscapeCloseItWhereverTheFocusIs)
{
    const struct {
        const char* how;
        // Returns nothing because a fatal assertion can only be used in a void function.
        std::function<void(StatisticsWindow&)> act;
    } ways[] = {
        {"Close",
         [](StatisticsWindow& w) {
             auto* close = w.findChild<QPushButton*>(QStringLiteral("CloseButton"));
             // A failure here leaves only the lambda. The visibility check after the call then
             // fails as well, since nothing was clicked.
             ASSERT_NE(close, nullptr);
             EXPECT_EQ(close->text(), "Close");
             QTest::mouseClick(close, Qt::LeftButton);
         }},
        {"Escape on the rules",
         [](StatisticsWindow& w) {
             auto* rules = w.findChild<QWidget*>(QStringLiteral("TopRules"));
             rules->setFocus();
             // The key goes to the focused child and not to the window, so the test passes only if
             // Escape works from there.
             QTest::keyClick(rules, Qt::Key_Escape);
         }},
        {"Escape on the chart",
         [](StatisticsWindow& w) {
             auto* chart = w.findChild<QWidget*>(QStringLiteral("DailySpamChart"));
             chart->setFocus();
             QTest::keyClick(chart, Qt::Key_Escape);
         }},
    };
    // One window serves all three ways, so closing must leave it intact and able to be shown
    // again.
    StatisticsWindow window;
    window.showStatistics(monthOfSpam());
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        window.show();
        window.activateWindow();
        // Focus can move to a child only in the active window, so activation has to finish before
        // the action runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        way.act(window);
        // Checked without waiting, so the window must be hidden by the time the click or key press
        // returns.
        EXPECT_FALSE(window.isVisible());
    }
}

} // namespace
} // namespace quellix::ui
