// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_layout_storage.h"

#include "support/temp_folder.h"

#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace quellix::ui {
namespace {

// Right and bottom are the edge plus the size, so 10 and 800 give 810, one more than
// QRect::right() returns.
TEST(WindowLayoutStorage, RectanglesAreKeptAsLeftTopRightBottom)
{
    EXPECT_EQ(formatRectText(QRect(10, 20, 800, 600)), "10,20,810,620");
    EXPECT_EQ(formatRectText(QRect(-5, -8, 100, 50)), "-5,-8,95,42");
    struct Case {
        const char* text;
        // Empty where the text must be rejected: too few or too many parts, parts that are not
        // numbers, or edges in the wrong order.
        std::optional<QRect> rect;
    };
    const Case cases[] = {
        {"10,20,810,620", QRect(10, 20, 800, 600)},
        {"-5,-8,95,42", QRect(-5, -8, 100, 50)},
        {"10,20,810", std::nullopt},
        {"10,20,810,620,1", std::nullopt},
        {"a,b,c,d", std::nullopt},
        {"10,20,5,620", std::nullopt}, // right before left
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseRectText(c.text), c.rect) << c.text;
}

// The members build on each other in this order: the settings file lies in the folder, and the
// storage works on the settings.
class WindowLayoutStorageTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    SettingsStore settings{folder.file("settings.reg")};
    WindowLayoutStorage storage{settings, "Software\\Quellix"};
};

TEST_F(WindowLayoutStorageTest, SavesEveryValueAndRestoresPlacementAndSizes)
{
    QWidget window;
    window.setGeometry(40, 50, 640, 480);
    int paneWidth = 210;
    int filler = 99;
    // The accessors capture the local variables by reference, so the same list serves both saving
    // and restoring. An entry without a setter is saved but never written back.
    const std::vector<StoredSize> sizes{
        {"Panel2_Width", [&] { return paneWidth; }, [&](int w) { paneWidth = w; }},
        {"lv_Width", [&] { return filler; }, {}},
    };
    storage.save(window, sizes);
    for (const char* name : {"FormVersion", "ShowCmd", "Flags", "PixelsPerInch", "Panel2_Width", "lv_Width"})
        EXPECT_TRUE(settings.readNumber("Software\\Quellix", name)) << name;
    for (const char* name : {"MinMaxPos", "NormPos"})
        EXPECT_TRUE(settings.readText("Software\\Quellix", name)) << name;
    // The right edge is 40 + 640 = 680 and the bottom edge 50 + 480 = 530.
    EXPECT_EQ(settings.readText("Software\\Quellix", "NormPos"), "40,50,680,530");
    EXPECT_EQ(settings.readNumber("Software\\Quellix", "ShowCmd"), 1U);

    QWidget restored;
    // Both variables are cleared, so a value seen after the restore can only have come from the
    // settings.
    paneWidth = 0;
    filler = 0;
    storage.restorePlacement(restored);
    storage.restoreSizes(sizes);
    EXPECT_EQ(restored.geometry(), QRect(40, 50, 640, 480));
    EXPECT_EQ(paneWidth, 210);
    EXPECT_EQ(filler, 0); // a filling pane is not set back
}

TEST_F(WindowLayoutStorageTest, PlacementFromAnotherScreenDensityIsNotRestored)
{
    QWidget window;
    storage.save(window, {});
    settings.write("Software\\Quellix", "NormPos", std::string("1,2,301,202"));
    const auto ppi = *settings.readNumber("Software\\Quellix", "PixelsPerInch");

    // Adding to the value just saved makes the density differ from this screen's, whatever that is
    // on the machine running the test.
    settings.write("Software\\Quellix", "PixelsPerInch", ppi + 24);
    // A stored 3 restores as maximized, which shows that the window state is applied even when the
    // position is skipped.
    settings.write("Software\\Quellix", "ShowCmd", std::uint32_t{3});
    QWidget other;
    const QRect designed = other.geometry();
    storage.restorePlacement(other);
    EXPECT_EQ(other.geometry(), designed);
    EXPECT_TRUE(other.windowState() & Qt::WindowMaximized); // the state still is
}

TEST_F(WindowLayoutStorageTest, ADamagedPositionIsReportedAndMissingValuesChangeNothing)
{
    QWidget window;
    const QRect designed = window.geometry();
    storage.restorePlacement(window); // nothing kept yet
    // The setter reports a failure if it is called at all, so a missing value must not reach it,
    // not even as a zero.
    storage.restoreSizes({{"Panel2_Width", [] { return 0; }, [](int) { ADD_FAILURE() << "set"; }}});
    EXPECT_EQ(window.geometry(), designed);

    // Saves a complete, valid layout first, so that the text damaged below is the only thing
    // wrong.
    storage.save(window, {});
    // The text kept for this screen size is the one read first.
    const QSize screen = window.screen()->geometry().size();
    // On a screen of 1920 by 1080 the name is NormPos(1920x1080).
    const std::string twin = "NormPos(" + std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + ")";
    settings.write("Software\\Quellix", twin, std::string("garbage"));
    // Damaged text throws, unlike a missing value, and the intact NormPos is not used in its
    // place.
    EXPECT_THROW(storage.restorePlacement(window), std::runtime_error);
}

} // namespace
} // namespace quellix::ui
