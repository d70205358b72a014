// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/about_box.h"

#include "support/dialog_size.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace quellix::ui {
namespace {

// Finds a label by its object name at any depth below the box. A missing name throws, so the test
// fails with that name in its message instead of dereferencing null.
QLabel& label(const AboutBox& box, const char* name)
{
    auto* found = box.findChild<QLabel*>(QString::fromLatin1(name));
    if (found == nullptr)
        throw std::logic_error(std::string("no label ") + name);
    return *found;
}

QPushButton& okButton(const AboutBox& box)
{
    return *box.findChild<QPushButton*>(QStringLiteral("OKButton"));
}

TEST(AboutBox, IsLaidOutOnItsGradientWithTheLinkLineInsideThePanel)
{
    AboutBox box;
    box.setMakerWebSite(QStringLiteral("https://quellix.example.org/"));
    box.show();
    // The geometry checked below counts only once the window is really on screen, so the test
    // stops here if it never gets there.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));

    EXPECT_EQ(box.objectName(), "AboutBox");
    EXPECT_EQ(box.windowTitle(), "About");
    EXPECT_TRUE(test::atLeast(box.minimumSize(), QSize(309, 187)));
    // The frame geometry includes the title bar and borders, and the available geometry leaves out
    // desktop panels, so the whole window is what must be centred.
    EXPECT_EQ(box.frameGeometry().center(), box.screen()->availableGeometry().center());

    const auto* panel = box.findChild<QWidget*>(QStringLiteral("Panel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->pos(), QPoint(8, 8));
    EXPECT_TRUE(test::atLeast(panel->size(), QSize(293, 145)));

    const QPushButton& ok = okButton(box);
    EXPECT_EQ(ok.text(), "OK");
    EXPECT_TRUE(test::atLeast(ok.size(), QSize(75, 25)));
    EXPECT_TRUE(ok.isDefault());
    // Centred: an odd and an even width differ by half a pixel.
    EXPECT_LE(std::abs(ok.geometry().center().x() - panel->geometry().center().x()), 1);
    EXPECT_GT(ok.geometry().top(), panel->geometry().bottom());
    EXPECT_LE(ok.geometry().bottom(), box.rect().bottom());

    // "Visit", the link, "to check for a newer version." on one line, each shown whole
    // within the panel, also when the site's name is long.
    const QLabel& visit = label(box, "Label1");
    const QLabel& link = label(box, "TntLabel1");
    const QLabel& newer = label(box, "Label2");
    const struct {
        const char* address;
        const char* shown;
    } sites[] = {
        {"https://quellix.example.org/", "quellix.example.org"},
        {"https://downloads.the-quellix-project.example.org/latest/", "downloads.the-quellix-project.example.org"},
    };
    // Both addresses go through the same visible box, so the second pass also checks that the line
    // is laid out again when the link grows.
    for (const auto& site : sites) {
        SCOPED_TRACE(site.address);
        box.setMakerWebSite(QString::fromLatin1(site.address));
        QTest::qWait(0); // lets the panel's layout place the line anew
        EXPECT_EQ(visit.text(), "Visit");
        EXPECT_EQ(link.text(), site.shown);
        EXPECT_EQ(newer.text(), "to check for a newer version.");
        // QRect::right() is left + width - 1, so labels that touch still pass: one at x 10 and 30
        // wide ends at 39, and its neighbour may start at 40.
        EXPECT_LT(visit.geometry().right(), link.geometry().left());
        EXPECT_LT(link.geometry().right(), newer.geometry().left());
        for (const QLabel* part : {&visit, &link, &newer}) {
            SCOPED_TRACE(part->text().toStdString());
            EXPECT_EQ(part->geometry().center().y(), link.geometry().center().y());
            EXPECT_GE(part->width(), part->sizeHint().width()) << "cut off";
            // A label's geometry is in its parent's coordinates and the panel's rect starts at (0,
            // 0), so the two compare only while the labels are direct children of the panel.
            EXPECT_TRUE(panel->rect().contains(part->geometry())) << "outside the panel";
        }
    }

    // The link looks like one: sky blue, underlined, a hand over it.
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(0xa6, 0xca, 0xf0));
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);

    // Blue at the left edge, black at the right.
    const QImage picture = box.grab().toImage();
    EXPECT_EQ(QColor(picture.pixel(1, 1)), QColor(0, 0, 255));
    // One pixel in from the bottom right corner: in a picture 309 wide the last column is 308 and
    // this reads 307.
    EXPECT_EQ(QColor(picture.pixel(picture.width() - 2, picture.height() - 2)), QColor(0, 0, 0));
}

TEST(AboutBox, TheLinkReportsALeftClick)
{
    AboutBox box;
    box.setMakerWebSite(QStringLiteral("https://quellix.example.org/"));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QSignalSpy clicks(&box, &AboutBox::linkClicked);
    QTest::mouseClick(&label(box, "TntLabel1"), Qt::RightButton);
    EXPECT_EQ(clicks.count(), 0);
    // The spy's count adds up over both clicks, so 1 here means the left click alone was reported.
    QTest::mouseClick(&label(box, "TntLabel1"), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(box.isVisible());
}

TEST(AboutBox, ClosesWithOkEnterAndItsCloseBoxButNotWithEscape)
{
    // Sends the key where a real keystroke would go; a key the focused widget ignores travels up
    // to the box. Without a focused widget the box gets it directly.
    const auto keyOnFocus = [](AboutBox& box, Qt::Key key) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused != nullptr ? focused : &box, key);
    };
    const struct {
        const char* how;
        std::function<void(AboutBox&)> press;
        bool closes;
    } cases[] = {
        {"OK", [](AboutBox& box) { QTest::mouseClick(&okButton(box), Qt::LeftButton); }, true},
        {"Enter", [&](AboutBox& box) { keyOnFocus(box, Qt::Key_Return); }, true},
        {"close box",
         [](AboutBox& box) {
             // Sent this way, the event reaches only the box's own handling. The hiding that
             // QWidget::close() does afterwards is left out, so the box must hide itself to pass.
             QCloseEvent event;
             QApplication::sendEvent(&box, &event);
         },
         true},
        {"Escape", [&](AboutBox& box) { keyOnFocus(box, Qt::Key_Escape); }, false},
    };
    AboutBox box;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        box.activateWindow();
        c.press(box);
        EXPECT_EQ(box.isVisible(), !c.closes);
        // Escape leaves the box open, so it is hidden here to let each case start from a fresh
        // show().
        box.hide();
    }
}

} // namespace
} // namespace quellix::ui
