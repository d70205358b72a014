// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/interval_dialog.h"

#include "checking/interval_value.h"
#include "support/dialog_size.h"
#include "support/temp_folder.h"
#include "ui/message_boxes.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

namespace quellix::ui {
namespace {

// The kept image of a number of minutes.
SettingsBytes keptImage(double minutes)
{
    // The encoded bytes are copied into the container that the settings store reads and writes, so
    // that a test can both store them and compare them with what a dialog kept.
    const checking::ExtendedBytes bytes = checking::encodeExtended(minutes);
    return SettingsBytes(bytes.begin(), bytes.end());
}

// Gives the tests a settings file in a temporary folder and collects message boxes in `boxes`. A
// test hands showAnswering the user's part as a function, and gets back the result of the modal
// run.
class IntervalDialogTest : public ::testing::Test {
protected:
    IntervalDialogTest()
    {
        setMessageBoxInterceptor([this](const ShownBox& box) { boxes.push_back(box); });
    }
    // The interceptor holds a pointer to this fixture, so it has to be taken away before `boxes`
    // is destroyed.
    ~IntervalDialogTest() override { setMessageBoxInterceptor({}); }

    // Shows the dialog modally and lets `user` act on it once it shows; what exec() returned.
    int showAnswering(IntervalDialog& dialog, std::function<void(IntervalDialog&)> user)
    {
        // The timer is set before exec() because exec() blocks; its event loop then runs the
        // function. `user` is captured by copy, while `dialog` is a reference that outlives the
        // call, as exec() returns only after the dialog is closed.
        QTimer::singleShot(0, &dialog, [&dialog, user] {
            EXPECT_TRUE(dialog.isVisible());
            user(dialog);
            // A user's action that should have closed the dialog but did not fails here
            // instead of leaving the test waiting.
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                dialog.done(-1);
            }
        });
        return dialog.exec();
    }

    template <typename T>
    static T& child(IntervalDialog& dialog, const char* name)
    {
        auto* widget = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }

    // Keys go where the user's keys go: to the widget that has the focus.
    static QWidget& typingTarget(IntervalDialog& dialog)
    {
        QWidget* target = dialog.focusWidget();
        EXPECT_NE(target, nullptr);
        // The dialog stands in when no widget has the focus, so the test goes on to report its
        // failures instead of using a null pointer.
        return target != nullptr ? *target : dialog;
    }

    test::TempFolder folder;
    // Members are initialised in the order of declaration, so `folder` has to stay above the store
    // that takes its path from it.
    SettingsStore settings{folder.file("settings.reg")};
    std::vector<ShownBox> boxes;
};

TEST_F(IntervalDialogTest, ShowsTheDesignedControls)
{
    IntervalDialog dialog(settings);
    EXPECT_EQ(dialog.objectName(), "Form3");
    EXPECT_EQ(dialog.windowTitle(), "Interval");
    EXPECT_TRUE(test::atLeast(dialog.minimumSize(), QSize(323, 58)));
    EXPECT_EQ(child<QLabel>(dialog, "Label2").text(),
              QString::fromUtf8("Set the time beween checks and then click \"OK\xE2\x80\x9D to have the Quellix check "
                                "your Inbox on this frequency and delete any spam that is found."));
    EXPECT_EQ(child<QLabel>(dialog, "Label1").text(), "Minutes:");
    auto& spin = child<QSpinBox>(dialog, "SpinEdit1");
    EXPECT_EQ(spin.minimum(), 1);
    EXPECT_EQ(spin.maximum(), 10000);
    EXPECT_EQ(spin.value(), 15);
    EXPECT_EQ(child<QPushButton>(dialog, "Button1").text(), "OK");
    EXPECT_EQ(child<QPushButton>(dialog, "Button2").text(), "CANCEL");
    for (const char* name : {"Button1", "Button2"}) {
        // With both flags off, QDialog has no button to click by itself when Enter is pressed, so
        // Enter must reach the OK result in another way, as the next test checks.
        EXPECT_FALSE(child<QPushButton>(dialog, name).isDefault()) << name;
        EXPECT_FALSE(child<QPushButton>(dialog, name).autoDefault()) << name;
    }
}

TEST_F(IntervalDialogTest, EveryWayOfClosingGivesItsResultAndKeepsTheMinutes)
{
    struct Case {
        const char* what;
        std::function<void(IntervalDialog&)> user;
        int result;
        int minutes;
    };
    // The cases share one dialog and run in order, so a case starts from the minutes that the one
    // before it left. Moving or removing one changes what the later ones must expect.
    const Case cases[] = {
        {"type and Enter",
         [](IntervalDialog& d) {
             // The field shows 15 at this point and 42 is expected, not 1542 or 4215, so the typed
             // digits have to replace the shown number.
             QTest::keyClicks(&typingTarget(d), "42");
             QTest::keyClick(&typingTarget(d), Qt::Key_Return);
         },
         IntervalDialog::kYes, 42},
        {"Enter on the keypad",
         [](IntervalDialog& d) {
             QTest::keyClicks(&typingTarget(d), "7");
             QTest::keyClick(&typingTarget(d), Qt::Key_Enter, Qt::KeypadModifier);
         },
         IntervalDialog::kYes, 7},
        {"type and click OK",
         [](IntervalDialog& d) {
             QTest::keyClicks(&typingTarget(d), "90");
             QTest::mouseClick(&child<QPushButton>(d, "Button1"), Qt::LeftButton);
         },
         IntervalDialog::kYes, 90},
        {"arrow up and CANCEL",
         [](IntervalDialog& d) {
             // One step up from the 90 of the case before gives 91. CANCEL changes the result
             // only: the new number stays in the field and is stored.
             QTest::keyClick(&typingTarget(d), Qt::Key_Up);
             QTest::mouseClick(&child<QPushButton>(d, "Button2"), Qt::LeftButton);
         },
         IntervalDialog::kCancel, 91},
        {"the close box", [](IntervalDialog& d) { d.close(); }, IntervalDialog::kAbort, 91},
        {"Escape does nothing, then OK",
         [](IntervalDialog& d) {
             // QDialog closes on Escape by default, so the key is sent both to the focused widget
             // and straight to the dialog, and neither may close it.
             QTest::keyClick(&typingTarget(d), Qt::Key_Escape);
             QTest::keyClick(&d, Qt::Key_Escape);
             EXPECT_TRUE(d.isVisible());
             QTest::mouseClick(&child<QPushButton>(d, "Button1"), Qt::LeftButton);
         },
         IntervalDialog::kYes, 91},
    };
    IntervalDialog dialog(settings);
    for (const auto& c : cases) {
        EXPECT_EQ(showAnswering(dialog, c.user), c.result) << c.what;
        EXPECT_FALSE(dialog.isVisible()) << c.what;
        EXPECT_EQ(dialog.minutes(), c.minutes) << c.what;
        // Whichever way it closed, the next run starts from the field's value.
        EXPECT_EQ(settings.readBytes("Form3", "SpinEdit1_Value"), keptImage(c.minutes)) << c.what;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IntervalDialogTest, TheKeptValueIsReadAtTheFirstShowingOnly)
{
    // The fraction shows how a stored value becomes whole minutes: 120.75 has to appear as 120, so
    // it is cut off and not rounded to 121.
    settings.write("Form3", "SpinEdit1_Value", keptImage(120.75));
    IntervalDialog dialog(settings);
    EXPECT_EQ(dialog.minutes(), 15); // not yet shown
    int shown = 0;
    EXPECT_EQ(showAnswering(dialog,
                            [&shown](IntervalDialog& d) {
                                shown = d.minutes();
                                d.close();
                            }),
              IntervalDialog::kAbort);
    EXPECT_EQ(shown, 120);

    // A value kept meanwhile (by another copy of the dialog) does not replace the field's.
    settings.write("Form3", "SpinEdit1_Value", keptImage(5));
    showAnswering(dialog, [&shown](IntervalDialog& d) {
        shown = d.minutes();
        QTest::mouseClick(&child<QPushButton>(d, "Button2"), Qt::LeftButton);
    });
    EXPECT_EQ(shown, 120);
    // Closing with CANCEL writes the field's 120 over the 5 that was stored in between.
    EXPECT_EQ(settings.readBytes("Form3", "SpinEdit1_Value"), keptImage(120));
}

TEST_F(IntervalDialogTest, AFailedWriteIsShownAndTheAnswerStands)
{
    // The temporary stream is closed at the end of this statement, so the file exists before the
    // store is used. A regular file at "blocker" cannot hold "settings.reg", so the write has to
    // fail.
    std::ofstream(folder.file("blocker")) << "a file where a folder should be";
    SettingsStore unwritable(folder.file("blocker/settings.reg"));
    IntervalDialog dialog(unwritable);
    const auto clickOk = [](IntervalDialog& d) {
        QTest::mouseClick(&child<QPushButton>(d, "Button1"), Qt::LeftButton);
    };
    EXPECT_EQ(showAnswering(dialog, clickOk), IntervalDialog::kYes);
    // The checks below read boxes[0], so the test must stop here if no box was shown.
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(boxes[0].text.isEmpty());
    // Nothing could be read from this store either, so the field still has its initial 15.
    EXPECT_EQ(dialog.minutes(), 15);
}

} // namespace
} // namespace quellix::ui
