// SPDX-License-Identifier: GPL-3.0-or-later
// The three dialogs of rule editing, driven as a user drives them: typing, Enter, Escape,
// clicks and the close box.
#include "support/dialog_answers.h"
#include "support/dialog_size.h"
#include "ui/add_dialog.h"
#include "ui/add_filter_dialog.h"
#include "ui/edit_dialog.h"
#include "ui/message_boxes.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quellix::ui {
namespace {

// The texts are compared whole, so the two spaces after each full stop count too. The Add and Edit
// dialogs must show exactly this, the Add filter dialog the same less its last character.
const QString kExactLabel = QStringLiteral(
    "Exact match if checked.  If unchecked, partial (contains) match is done.  All matches are case insensitive.");

using test::child;
using test::click;

// All three dialogs give their text field the same object name, so one helper serves them. The
// reference belongs to the dialog and must not outlive it.
QLineEdit& field(QWidget& dialog)
{
    return child<QLineEdit>(dialog, "Edit1");
}

// Takes down the texts of the message boxes and the result of the latest opening, so a test can
// reopen one dialog and still ask how this opening ended.
class RuleDialogsTest : public ::testing::Test {
protected:
    RuleDialogsTest()
    {
        // The interceptor holds a pointer to this fixture, which is why the destructor has to take
        // it out again: a box shown by a later test would otherwise write into a destroyed vector.
        setMessageBoxInterceptor([this](const ShownBox& box) { boxes.push_back(box.text); });
    }
    ~RuleDialogsTest() override { setMessageBoxInterceptor({}); }

    // Shows `dialog` as a command does and records how it closes.
    void open(QDialog& dialog)
    {
        // A new spy for each opening, set before the dialog shows: results of an earlier opening
        // are gone, and closedWith() returns -1 until this one closes.
        finished = std::make_unique<QSignalSpy>(&dialog, &QDialog::finished);
        dialog.show();
        // A failed ASSERT here leaves open() alone; the test that called it runs on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    // The result the dialog closed with; -1 while it is open.
    int closedWith() const { return finished->isEmpty() ? -1 : finished->back().at(0).toInt(); }

    // Null until open() has run, and closedWith() reads through it unchecked, so open() has to
    // come first in a test.
    std::unique_ptr<QSignalSpy> finished;
    std::vector<QString> boxes;
};

TEST_F(RuleDialogsTest, TheAddDialogAsDesigned)
{
    AddDialog dialog;
    EXPECT_EQ(dialog.objectName(), "add");
    EXPECT_EQ(dialog.windowTitle(), "Add");
    EXPECT_TRUE(test::atLeast(dialog.minimumSize(), QSize(363, 79)));
    EXPECT_EQ(child<QLabel>(dialog, "Label1").text(), "Title:");
    EXPECT_EQ(child<QLabel>(dialog, "Label3").text(), "Repeat");
    EXPECT_EQ(child<QLabel>(dialog, "Label2").text(), kExactLabel);
    EXPECT_EQ(child<QPushButton>(dialog, "Button1").text(), "Add");
    EXPECT_EQ(child<QPushButton>(dialog, "Button2").text(), "Cancel");
    // The state of a dialog nobody has touched: exact match on, "Repeat" off, and "Add" disabled
    // as long as the field is empty.
    EXPECT_TRUE(dialog.exactMatch());
    EXPECT_FALSE(dialog.repeat());
    EXPECT_FALSE(child<QPushButton>(dialog, "Button1").isEnabled());
}

TEST_F(RuleDialogsTest, AddLowerCasesTheTextAndEnterActsAsAdd)
{
    AddDialog dialog;
    // The same dialog goes through both rounds, so the second also proves that opening it again
    // empties the field the first round had filled.
    for (const bool byEnter : {false, true}) {
        open(dialog);
        EXPECT_TRUE(field(dialog).text().isEmpty());
        QTest::keyClicks(&field(dialog), QStringLiteral("Cheap ÄRGER Offer"));
        EXPECT_TRUE(child<QPushButton>(dialog, "Button1").isEnabled());
        if (byEnter)
            QTest::keyClick(&field(dialog), Qt::Key_Return);
        else
            click(dialog, "Button1");
        EXPECT_EQ(closedWith(), QDialog::Accepted) << byEnter;
        EXPECT_FALSE(dialog.isVisible());
        // Only A to Z are folded.
        EXPECT_EQ(dialog.text(), "cheap \xC3\x84rger offer") << byEnter;
    }
}

TEST_F(RuleDialogsTest, AddIgnoresEnterOnAnEmptyFieldAndEscape)
{
    AddDialog dialog;
    open(dialog);
    QTest::keyClick(&field(dialog), Qt::Key_Return);
    QTest::keyClick(&field(dialog), Qt::Key_Escape);
    // Typed and erased again: the button has to follow the text back to disabled, not stay enabled
    // after the first key.
    QTest::keyClicks(&field(dialog), QStringLiteral("x"));
    QTest::keyClick(&field(dialog), Qt::Key_Backspace);
    EXPECT_FALSE(child<QPushButton>(dialog, "Button1").isEnabled());
    // Qt tells the keypad's Enter from the main Return key, so both are tried on the empty field.
    QTest::keyClick(&field(dialog), Qt::Key_Enter);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(closedWith(), -1);
}

TEST_F(RuleDialogsTest, AddCancelUnticksRepeatTheCloseBoxKeepsItAndEveryOpeningStartsEmpty)
{
    AddDialog dialog;
    open(dialog);
    // Both boxes are turned away from their defaults, "Repeat" to ticked and exact match to
    // unticked, so that what survives the closing can be told from a reset.
    click(dialog, "CheckBox2");
    click(dialog, "CheckBox1");
    QTest::keyClicks(&field(dialog), QStringLiteral("kept?"));
    EXPECT_TRUE(dialog.repeat());
    dialog.close();
    // "Cancel" and the close box both end as Rejected; what tells them apart afterwards is the
    // state of "Repeat".
    EXPECT_EQ(closedWith(), QDialog::Rejected);
    EXPECT_TRUE(dialog.repeat());

    open(dialog);
    EXPECT_TRUE(field(dialog).text().isEmpty());
    EXPECT_FALSE(child<QPushButton>(dialog, "Button1").isEnabled());
    EXPECT_FALSE(dialog.exactMatch()); // the boxes keep their state
    click(dialog, "Button2");
    EXPECT_EQ(closedWith(), QDialog::Rejected);
    EXPECT_FALSE(dialog.repeat());
}

TEST_F(RuleDialogsTest, TheEditDialogClosesWithOkCancelOrAbort)
{
    EditDialog dialog;
    EXPECT_EQ(dialog.objectName(), "Edit_Window");
    EXPECT_EQ(dialog.windowTitle(), "Edit");
    EXPECT_TRUE(test::atLeast(dialog.minimumSize(), QSize(275, 88)));
    EXPECT_EQ(child<QLabel>(dialog, "Label1").text(), kExactLabel);
    EXPECT_EQ(child<QPushButton>(dialog, "Button1").text(), "OK");
    EXPECT_EQ(child<QPushButton>(dialog, "Button2").text(), "Cancel");

    const struct {
        const char* what;
        std::function<void(EditDialog&)> act;
        // The dialog's own codes instead of Accepted and Rejected, because a caller has to tell
        // "Cancel" from the close box.
        int result;
    } cases[] = {
        {"OK", [](EditDialog& d) { click(d, "Button1"); }, EditDialog::Ok},
        {"Enter", [](EditDialog& d) { QTest::keyClick(&field(d), Qt::Key_Return); }, EditDialog::Ok},
        {"Cancel", [](EditDialog& d) { click(d, "Button2"); }, EditDialog::Cancel},
        {"close box", [](EditDialog& d) { d.close(); }, EditDialog::Abort},
    };
    for (const auto& c : cases) {
        // load() has to run before each opening: the round before left "Mixed Case Typed" in the
        // field and the box unticked.
        dialog.load(QStringLiteral("Mixed Case"), true);
        open(dialog);
        EXPECT_EQ(field(dialog).text(), "Mixed Case");
        EXPECT_TRUE(child<QCheckBox>(dialog, "CheckBox1").isChecked());
        // Puts the cursor behind the text, so that typing appends to it even where opening the
        // dialog has selected the whole text.
        QTest::keyClick(&field(dialog), Qt::Key_End);
        QTest::keyClicks(&field(dialog), QStringLiteral(" Typed"));
        click(dialog, "CheckBox1");
        c.act(dialog);
        EXPECT_EQ(closedWith(), c.result) << c.what;
        EXPECT_FALSE(dialog.isVisible()) << c.what;
        // Text and tick stay readable after "Cancel" and the close box as well, so a caller must
        // go by the result before it takes them over.
        EXPECT_EQ(dialog.text(), "Mixed Case Typed") << c.what; // as typed, no lower-casing
        EXPECT_FALSE(dialog.exactMatch()) << c.what;
    }
}

TEST_F(RuleDialogsTest, TheEditDialogStaysOpenOnAnEmptyFieldAndOnEscape)
{
    EditDialog dialog;
    dialog.load(QStringLiteral("a"), false);
    open(dialog);
    // One Backspace is enough for a one-letter text, whether it is selected or the cursor stands
    // behind it.
    QTest::keyClick(&field(dialog), Qt::Key_Backspace);
    click(dialog, "Button1");
    QTest::keyClick(&field(dialog), Qt::Key_Return);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(closedWith(), -1);
    dialog.close();
}

TEST_F(RuleDialogsTest, TheAddFilterDialogAsDesigned)
{
    AddFilterDialog dialog;
    EXPECT_EQ(dialog.objectName(), "Add_filter");
    EXPECT_EQ(dialog.windowTitle(), "Add filter");
    EXPECT_TRUE(test::atLeast(dialog.minimumSize(), QSize(373, 178)));
    EXPECT_EQ(child<QLabel>(dialog, "Label8").text(), "Filter name");
    // This one has no full stop at the end.
    EXPECT_EQ(child<QLabel>(dialog, "Label7").text(), kExactLabel.chopped(1));
    EXPECT_EQ(child<QLabel>(dialog, "Label6").text(), "Repeat");
    const char* const names[] = {"Spam list", "Not spam list", "Friends list", "Not friend list"};
    // The label numbers run one ahead of the radio buttons: i = 0 looks at Label2 and
    // RadioButton1, i = 3 at Label5 and RadioButton4.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(child<QLabel>(dialog, QStringLiteral("Label%1").arg(i + 2).toLatin1().constData()).text(), names[i]);
        EXPECT_FALSE(
            child<QRadioButton>(dialog, QStringLiteral("RadioButton%1").arg(i + 1).toLatin1().constData()).isChecked());
    }
    // No list is chosen for the user at first, which is what makes the refusal of a missing choice
    // possible.
    EXPECT_EQ(dialog.chosenList(), std::nullopt);
    EXPECT_TRUE(dialog.exactMatch());
    EXPECT_FALSE(dialog.repeat());
    EXPECT_FALSE(child<QPushButton>(dialog, "Button1").isEnabled());
}

TEST_F(RuleDialogsTest, AClickOnAListsNameChoosesIt)
{
    AddFilterDialog dialog;
    open(dialog);
    const struct {
        const char* label;
        const char* radio;
        RuleListId list;
    } cases[] = {
        {"Label4", "RadioButton3", RuleListId::Friends},
        {"Label2", "RadioButton1", RuleListId::Spam},
        {"Label5", "RadioButton4", RuleListId::NotFriends},
        {"Label3", "RadioButton2", RuleListId::NotSpam},
    };
    // The cases jump about (third, first, fourth, second button), so each click has to move the
    // choice away from the one before.
    for (const auto& c : cases) {
        click(dialog, c.label);
        EXPECT_TRUE(child<QRadioButton>(dialog, c.radio).isChecked()) << c.label;
        EXPECT_EQ(dialog.chosenList(), c.list) << c.label;
    }
    click(dialog, "RadioButton3");
    EXPECT_EQ(dialog.chosenList(), RuleListId::Friends);
    dialog.close();
}

TEST_F(RuleDialogsTest, AddFilterRefusesToCloseWithoutAListAndKeepsTheText)
{
    AddFilterDialog dialog;
    open(dialog);
    QTest::keyClicks(&field(dialog), QStringLiteral("Some Sender"));
    click(dialog, "Button1");
    QTest::keyClick(&field(dialog), Qt::Key_Return);
    // The click and the Enter key are refused alike, with one box for each.
    EXPECT_EQ(boxes, (std::vector<QString>{"Please select filter list !", "Please select filter list !"}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(field(dialog).text(), "Some Sender");

    // The choice was all that was missing: the text typed before the two refusals is taken without
    // typing it again, lower-cased as the Add dialog does it.
    click(dialog, "Label3");
    QTest::keyClick(&field(dialog), Qt::Key_Return);
    EXPECT_EQ(closedWith(), QDialog::Accepted);
    EXPECT_EQ(dialog.text(), "some sender");
    EXPECT_EQ(dialog.chosenList(), RuleListId::NotSpam);
}

TEST_F(RuleDialogsTest, AddFilterCancelAndTheCloseBoxLeaveRepeatAndEnterOrEscapeOnNothingDoNothing)
{
    AddFilterDialog dialog;
    for (const bool byCloseBox : {false, true}) {
        open(dialog);
        EXPECT_TRUE(field(dialog).text().isEmpty());
        QTest::keyClick(&field(dialog), Qt::Key_Return);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
        // No list is chosen yet either, but an empty field is passed over in silence; the box
        // about the list comes once there is text.
        EXPECT_TRUE(boxes.empty());
        // In the second round "Repeat" is still ticked from the first, and a blind click would
        // untick it.
        if (!dialog.repeat())
            click(dialog, "CheckBox2");
        // Leaves text behind, so that the empty field at the start of the next round shows that
        // opening clears it.
        QTest::keyClicks(&field(dialog), QStringLiteral("x"));
        if (byCloseBox)
            dialog.close();
        else
            click(dialog, "Button2");
        EXPECT_EQ(closedWith(), QDialog::Rejected) << byCloseBox;
        // Unlike the Add dialog, whose "Cancel" unticks "Repeat", this one keeps the tick
        // whichever way it is closed.
        EXPECT_TRUE(dialog.repeat()) << byCloseBox;
    }
}

} // namespace
} // namespace quellix::ui
