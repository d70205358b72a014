// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog on a desktop unlike the one it was drawn for: a larger font, a dark palette,
// a screen reader, a user who clicks a box's label.
#include "support/dialog_answers.h"
#include "support/dialog_size.h"
#include "support/docs_picture.h"
#include "support/recording_desktop.h"
#include "support/temp_folder.h"
#include "support/text_contrast.h"
#include "ui/about_box.h"
#include "ui/accounts_dialog.h"
#include "ui/add_dialog.h"
#include "ui/add_filter_dialog.h"
#include "ui/edit_dialog.h"
#include "ui/interval_dialog.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::ui {
namespace {

// The accounts dialog with the store, passwords and desktop it works with, and one account to
// show.
class AccountsDialogWithItsStore : private mail::AccountStore,
                                   private mail::AccountPasswords,
                                   private test::RecordingDesktop,
                                   public AccountsDialog {
public:
    // Bases are constructed in the order they are listed, so the store, the passwords and the
    // desktop exist before AccountsDialog receives references to them, and they are destroyed
    // after it. Each *this converts to a different base. Moving AccountsDialog up the list would
    // hand it references to bases not yet constructed.
    explicit AccountsDialogWithItsStore(SettingsStore& settings)
        : mail::AccountStore(settings), AccountsDialog(*this, *this, *this, {})
    {
        add({imap::Security::Tls, "ann@example.org", "imap.example.org", 993, "INBOX"}, "");
    }
};

struct DialogCase {
    // The key dialogCase() searches by, also printed in the traces of failures.
    const char* name;
    // A lower bound, not an exact size: the dialog may be larger, as it has to be with a larger
    // font.
    QSize drawnSize;
    // Called anew for each showing, so no test or loop round inherits the state of an earlier
    // dialog. The settings are passed to every case, though only some of the dialogs use them.
    std::function<std::unique_ptr<QDialog>(SettingsStore&)> make;
    // The object names of the controls Tab walks, in order.
    std::vector<QString> tabOrder;
};

// Declared ahead because dialogCase() below calls it before its definition.
const std::vector<DialogCase>& dialogCases();

// The returned reference stays valid for the rest of the program, since it points into the static
// table. An unknown name throws, so a mistyped one fails the test instead of dereferencing the end
// of the table.
const DialogCase& dialogCase(std::string_view name)
{
    const auto found = std::ranges::find_if(dialogCases(), [name](const DialogCase& c) { return c.name == name; });
    if (found == dialogCases().end())
        throw std::logic_error("no dialog case " + std::string(name));
    return *found;
}

const std::vector<DialogCase>& dialogCases()
{
    // Built once, on the first call. The table holds only functions that make dialogs, so no
    // widget is created until a test calls make.
    static const std::vector<DialogCase> cases = {
        {"add",
         QSize(363, 79),
         [](SettingsStore&) { return std::make_unique<AddDialog>(); },
         {"Edit1", "Button1", "Button2", "CheckBox2", "CheckBox1"}},
        {"Edit_Window",
         QSize(275, 88),
         [](SettingsStore&) {
             // Filled before it is handed out, so the tests measure and walk the dialog with an
             // entry in it.
             auto dialog = std::make_unique<EditDialog>();
             dialog->load(QStringLiteral("an entry"), true);
             return dialog;
         },
         {"Edit1", "CheckBox1", "Button1", "Button2"}},
        {"Add_filter",
         QSize(373, 178),
         [](SettingsStore&) { return std::make_unique<AddFilterDialog>(); },
         {"Edit1", "RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4", "CheckBox1", "CheckBox2", "Button1",
          "Button2"}},
        {"Form3",
         QSize(323, 58),
         [](SettingsStore& settings) { return std::make_unique<IntervalDialog>(settings); },
         {"SpinEdit1", "Button1", "Button2"}},
        {"AboutBox",
         QSize(309, 187),
         [](SettingsStore&) {
             auto box = std::make_unique<AboutBox>();
             box->setMakerWebSite(QStringLiteral("https://quellix.example.org/"));
             return box;
         },
         {"OKButton"}},
        {"MailAccountsDialog",
         QSize(460, 360),
         [](SettingsStore& settings) { return std::make_unique<AccountsDialogWithItsStore>(settings); },
         {"AccountList", "RemoveButton", "EmailField", "AddButton", "SecurityField", "HostField", "PortField",
          "UserField", "SignInField", "PasswordField", "MailboxField", "TestButton", "SaveButton", "CloseButton"}},
    };
    return cases;
}

// The controls a user acts on: fields, spin fields, buttons and boxes, without the inner
// parts Qt builds them from.
std::vector<QWidget*> controls(QDialog& dialog)
{
    std::vector<QWidget*> found;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        // A spin box contains a line edit of its own, which would otherwise be listed as a second
        // control beside the spin box. A widget without a parent widget passes, because
        // qobject_cast of null gives null.
        const bool innerPart = qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) != nullptr;
        if (!innerPart &&
            (qobject_cast<QAbstractButton*>(widget) != nullptr || qobject_cast<QLineEdit*>(widget) != nullptr ||
             qobject_cast<QAbstractSpinBox*>(widget) != nullptr))
            found.push_back(widget);
    }
    return found;
}

// What a user reads next to a control: the label it is the buddy of, else its own text,
// else the dialog's caption.
QString visibleLabel(QDialog& dialog, QWidget& control)
{
    // The buddy label is looked for first, so a check box with a separate label is known by that
    // label even if the box has text of its own.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->buddy() == &control)
            return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(&control); button != nullptr && !button->text().isEmpty())
        return button->text();
    return dialog.windowTitle();
}

QRect inDialog(QDialog& dialog, const QWidget& widget)
{
    // Maps through every parent in between, so a widget inside a group box and one directly on the
    // dialog get rectangles that can be compared.
    return QRect(widget.mapTo(&dialog, QPoint(0, 0)), widget.size());
}

class DialogsOnAnyDesktopTest : public ::testing::Test {
protected:
    // The font belongs to the whole application, so one left enlarged would reach the tests that
    // follow. The destructor puts it back even when a failed assertion ends the test early.
    ~DialogsOnAnyDesktopTest() override { QApplication::setFont(desktopFont_); }

    // The dialog must not outlive the fixture, whose settings it may refer to. The tests keep it
    // in a local variable, which is gone before the fixture is destroyed.
    std::unique_ptr<QDialog> show(const DialogCase& c)
    {
        std::unique_ptr<QDialog> dialog = c.make(settings_);
        dialog->show();
        // Sizes and pixels are read only once the window is on screen. As an expectation rather
        // than an assertion, a failure here is recorded and the dialog is still returned.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    // Both are read while the fixture is constructed, before a test body can change the font or a
    // dialog's palette.
    const QPalette desktopPalette_ = QApplication::palette();
    const QFont desktopFont_ = QApplication::font();

private:
    test::TempFolder folder_;
    // Has to stay below folder_, whose path its initializer uses; in reverse order it is also
    // destroyed before the folder.
    SettingsStore settings_{folder_.file("settings.reg")};
};

TEST_F(DialogsOnAnyDesktopTest, GrowWithTheFontAndCutNothingOff)
{
    QFont large = desktopFont_;
    // A 10 point desktop font becomes 17.5 points.
    large.setPointSizeF(desktopFont_.pointSizeF() * 1.75);
    for (const QFont& font : {desktopFont_, large}) {
        // Set before the dialogs are made, so each one is constructed and laid out with this font.
        QApplication::setFont(font);
        for (const DialogCase& c : dialogCases()) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(font.pointSizeF()) + " points");
            const std::unique_ptr<QDialog> dialog = show(c);
            EXPECT_TRUE(test::atLeast(dialog->size(), c.drawnSize));
            std::vector<QWidget*> shown;
            for (QWidget* widget : dialog->findChildren<QWidget*>()) {
                // Only labels, group boxes and the controls a user acts on are measured. Hidden
                // widgets are left out, since they take no room in the layout and their rectangles
                // would give false overlaps.
                if (widget->isVisible() &&
                    (qobject_cast<QLabel*>(widget) != nullptr || qobject_cast<QGroupBox*>(widget) != nullptr ||
                     std::ranges::count(controls(*dialog), widget) != 0))
                    shown.push_back(widget);
            }
            for (QWidget* widget : shown) {
                const std::string name = widget->objectName().toStdString();
                EXPECT_TRUE(dialog->rect().contains(inDialog(*dialog, *widget))) << name << " lies outside";
                const auto* label = qobject_cast<QLabel*>(widget);
                // The height a wrapping label needs depends on the width it was given: narrower
                // means more lines. It is therefore asked for the height at its actual width,
                // while other widgets are held to their minimum size hint.
                const int neededHeight = label != nullptr && label->wordWrap() ? label->heightForWidth(label->width())
                                                                               : widget->minimumSizeHint().height();
                EXPECT_GE(widget->width(), widget->minimumSizeHint().width()) << name << " is cut off";
                EXPECT_GE(widget->height(), neededHeight) << name << " is cut off";
                for (QWidget* other : shown) {
                    // A group box rightly covers the controls inside it, so a widget is not
                    // compared with its own ancestors or descendants. Every other pair must be
                    // disjoint.
                    if (other != widget && !widget->isAncestorOf(other) && !other->isAncestorOf(widget)) {
                        EXPECT_FALSE(inDialog(*dialog, *widget).intersects(inDialog(*dialog, *other)))
                            << name << " overlaps " << other->objectName().toStdString();
                    }
                }
            }
        }
    }
}

TEST_F(DialogsOnAnyDesktopTest, LabelsReadOnTheirBackgroundInLightAndDarkPalettes)
{
    const struct {
        const char* name;
        QPalette palette;
    } palettes[] = {{"the desktop's palette", desktopPalette_}, {"a dark palette", test::darkPalette()}};
    for (const auto& p : palettes) {
        for (const DialogCase& c : dialogCases()) {
            const std::unique_ptr<QDialog> dialog = show(c);
            // The desktop may change its palette while the dialogs live.
            dialog->setPalette(p.palette);
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                // A label the dialog hides in its present state is not drawn.
                if (label->text().isEmpty() || !label->isVisibleTo(dialog.get()))
                    continue;
                SCOPED_TRACE(std::string(c.name) + " " + label->objectName().toStdString() + " in " + p.name);
                // The label is read in its own foreground role, so one that draws with another
                // role than WindowText is compared with the colour it really uses.
                const test::TextReading reading = test::readText(*dialog, *label, label->foregroundRole());
                EXPECT_LE(reading.closestToText, 48) << "the text is not drawn in its palette's colour";
                // The worst contrast counts, not an average: on a gradient the text may read well
                // at one end and badly at the other.
                EXPECT_GE(reading.worstContrast, 4.5);
            }
        }
    }
}

TEST_F(DialogsOnAnyDesktopTest, DrawnColoursOnALightPaletteAndADarkPalettesOwnOnADarkOne)
{
    const QPalette dark = test::darkPalette();
    const QColor darkWindow = dark.color(QPalette::Window);
    const QColor darkText = dark.color(QPalette::WindowText);
    const QColor tintedDarkWindow(0x33, 0x45, 0x57); // a fifth of the way to the highlight
    const struct {
        const char* name;
        // The pictures' names, on the light and the dark palette.
        const char* picture;
        // The gradient starts at the top left corner and ends at the right or the bottom.
        bool endsAtTheRight;
        QColor drawnStart;
        QColor drawnEnd;
        QColor drawnText;
    } looks[] = {
        {"Form3", "interval-dialog", false, QColor(0x2f, 0x5f, 0x98), QColor(0x16, 0x34, 0x5c), Qt::white},
        {"AboutBox", "about-box", true, QColor(0, 0, 255), QColor(0, 0, 0), Qt::white},
    };
    for (const auto& look : looks) {
        // One dialog lives through all three palettes. A new one for each would not show whether
        // colours set for the dark palette are taken back when the light one returns.
        const std::unique_ptr<QDialog> dialog = show(dialogCase(look.name));
        // Light, dark and light again: the dialog follows the desktop both ways.
        const struct {
            const char* name;
            QPalette palette;
            QColor start;
            QColor end;
            QColor text;
            // Null means no picture is saved. The third palette repeats the first, whose picture
            // is already written.
            const char* pictureSuffix;
        } palettes[] = {
            {"the desktop's palette", desktopPalette_, look.drawnStart, look.drawnEnd, look.drawnText, ".png"},
            {"a dark palette", dark, darkWindow, tintedDarkWindow, darkText, "-dark.png"},
            {"the desktop's palette again", desktopPalette_, look.drawnStart, look.drawnEnd, look.drawnText, nullptr},
        };
        for (const auto& p : palettes) {
            SCOPED_TRACE(std::string(look.name) + " in " + p.name);
            dialog->setPalette(p.palette);
            if (p.pictureSuffix != nullptr)
                test::saveDocsPicture(*dialog,
                                      QString::fromLatin1(look.picture) + QString::fromLatin1(p.pictureSuffix));
            const QImage picture = dialog->grab().toImage();
            // The far corner is taken from the picture's own size, not the dialog's, because a
            // scaled screen gives more pixels than the widget has units. A picture of 309 by 187
            // that ends at the right is read at (308, 0); one of 323 by 58 that ends at the bottom
            // is read at (0, 57).
            const QPoint end = look.endsAtTheRight ? QPoint(picture.width() - 1, 0) : QPoint(0, picture.height() - 1);
            for (const auto& [at, expected] : {std::pair{QPoint(0, 0), p.start}, std::pair{end, p.end}}) {
                // Compared with a tolerance, since the outermost pixels of a drawn gradient need
                // not hit its end colours exactly.
                EXPECT_TRUE(test::nearlyColour(picture.pixelColor(at), expected))
                    << picture.pixelColor(at).name().toStdString() << " instead of " << expected.name().toStdString();
            }
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                // TntLabel1 is the link, which must differ from the text colour; the next test
                // checks it.
                if (label->text().isEmpty() || label->objectName() == "TntLabel1")
                    continue;
                // Read from the label's palette rather than from pixels, where smoothed glyph
                // edges blend with the background.
                EXPECT_EQ(label->palette().color(QPalette::WindowText), p.text) << label->objectName().toStdString();
            }
        }
    }
}

TEST_F(DialogsOnAnyDesktopTest, TheAboutLinkReadsOnItsBandsAndLooksLikeALinkOnEitherPalette)
{
    const std::unique_ptr<QDialog> box = show(dialogCase("AboutBox"));
    auto* link = box->findChild<QLabel*>(QStringLiteral("TntLabel1"));
    ASSERT_NE(link, nullptr);
    for (const QPalette& palette : {desktopPalette_, test::darkPalette()}) {
        box->setPalette(palette);
        // Label1 supplies the colour of the ordinary words. It is fetched again after each palette
        // change, because that colour changes with the palette.
        const QColor text = box->findChild<QLabel*>(QStringLiteral("Label1"))->palette().color(QPalette::WindowText);
        const test::TextReading reading = test::readText(*box, *link, QPalette::WindowText);
        // Placed after the reading because the trace names the colour that was read.
        SCOPED_TRACE(palette.color(QPalette::Window).name().toStdString() + " link " +
                     reading.text.name().toStdString());
        EXPECT_GE(reading.worstContrast, 4.5);
        EXPECT_LE(reading.closestToText, 48);
        // Not the text colour of the words around it: the link stands out by colour too.
        EXPECT_NE(reading.text, text);
    }
}

TEST_F(DialogsOnAnyDesktopTest, ScreenReadersAnnounceEachControlByItsVisibleLabel)
{
    for (const DialogCase& c : dialogCases()) {
        const std::unique_ptr<QDialog> dialog = show(c);
        for (QWidget* control : controls(*dialog)) {
            SCOPED_TRACE(std::string(c.name) + " " + control->objectName().toStdString());
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            ASSERT_NE(accessible, nullptr);
            const QString expected = visibleLabel(*dialog, *control);
            // Without this check, a control with no label and no accessible name would pass, as
            // two empty strings are equal.
            EXPECT_FALSE(expected.isEmpty());
            // The name a screen reader gets must be the visible text exactly, including any mark
            // for a shortcut key the label may hold.
            EXPECT_EQ(accessible->text(QAccessible::Name), expected);
        }
    }
}

TEST_F(DialogsOnAnyDesktopTest, AClickOnABoxsLabelClicksTheBox)
{
    for (const DialogCase& c : dialogCases()) {
        const std::unique_ptr<QDialog> dialog = show(c);
        for (QAbstractButton* box : dialog->findChildren<QAbstractButton*>()) {
            // Push buttons are passed over: they carry their own text and have no checked state to
            // compare here.
            if (qobject_cast<QCheckBox*>(box) == nullptr && qobject_cast<QRadioButton*>(box) == nullptr)
                continue;
            SCOPED_TRACE(std::string(c.name) + " " + box->objectName().toStdString());
            QLabel* label = nullptr;
            for (QLabel* candidate : dialog->findChildren<QLabel*>()) {
                if (candidate->buddy() == box)
                    label = candidate;
            }
            ASSERT_NE(label, nullptr) << "a box without a label of its own";
            // Two clicks tell the kinds apart. A check box that starts off goes on and then off
            // again, while a radio button is on after the first click and must still be on after
            // the second.
            for (int round = 0; round < 2; ++round) {
                const bool before = box->isChecked();
                // The click goes to the middle of the label, not to the box, so the box changes
                // only if the dialog passes the click on.
                QTest::mouseClick(label, Qt::LeftButton);
                // A check box turns over; a radio button is chosen and stays chosen.
                EXPECT_EQ(box->isChecked(), box->autoExclusive() ? true : !before) << round;
            }
        }
    }
}

TEST_F(DialogsOnAnyDesktopTest, TabWalksTheControlsInTheirDrawnOrder)
{
    for (const DialogCase& c : dialogCases()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> dialog = show(c);
        std::vector<QString> walked;
        // The focus chain is a ring that includes the dialog itself, so the walk starts just after
        // the dialog and ends on coming back to it. Names beginning with qt_ are inner parts made
        // by Qt, such as the line edit of a spin box.
        for (QWidget* widget = dialog->nextInFocusChain(); widget != dialog.get();
             widget = widget->nextInFocusChain()) {
            // Tab passes over what the dialog hides in its present state.
            if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isVisibleTo(dialog.get()) &&
                !widget->objectName().startsWith(QLatin1String("qt_")))
                walked.push_back(widget->objectName());
        }
        // The whole lists are compared, so a new control that Tab reaches fails here until it is
        // added to its case in dialogCases().
        EXPECT_EQ(walked, c.tabOrder);
    }
}

} // namespace
} // namespace quellix::ui
