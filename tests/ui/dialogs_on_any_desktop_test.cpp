// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog on a desktop unlike the one it was drawn for: a larger font, a dark palette,
// a screen reader, a user who clicks a box's label.
#include "support/dialog_answers.h"
#include "support/dialog_size.h"
#include "support/recording_desktop.h"
#include "support/temp_folder.h"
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
#include <cmath>
#include <functional>
#include <memory>
#include <string>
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
    explicit AccountsDialogWithItsStore(SettingsStore& settings)
        : mail::AccountStore(settings), AccountsDialog(*this, *this, *this, {})
    {
        add({imap::Security::Tls, "ann@example.org", "imap.example.org", 993, "INBOX"}, "");
    }
};

struct DialogCase {
    const char* name;
    QSize drawnSize;
    std::function<std::unique_ptr<QDialog>(SettingsStore&)> make;
    // The object names of the controls Tab walks, in order.
    std::vector<QString> tabOrder;
};

const std::vector<DialogCase>& dialogCases()
{
    static const std::vector<DialogCase> cases = {
        {"add", QSize(363, 79), [](SettingsStore&) { return std::make_unique<AddDialog>(); },
         {"Edit1", "Button1", "Button2", "CheckBox2", "CheckBox1"}},
        {"Edit_Window", QSize(275, 88),
         [](SettingsStore&) {
             auto dialog = std::make_unique<EditDialog>();
             dialog->load(QStringLiteral("an entry"), true);
             return dialog;
         },
         {"Edit1", "CheckBox1", "Button1", "Button2"}},
        {"Add_filter", QSize(373, 178), [](SettingsStore&) { return std::make_unique<AddFilterDialog>(); },
         {"Edit1", "RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4", "CheckBox1", "CheckBox2",
          "Button1", "Button2"}},
        {"Form3", QSize(323, 58),
         [](SettingsStore& settings) { return std::make_unique<IntervalDialog>(settings); },
         {"SpinEdit1", "Button1", "Button2"}},
        {"AboutBox", QSize(309, 187),
         [](SettingsStore&) {
             auto box = std::make_unique<AboutBox>();
             box->setMakerWebSite(QStringLiteral("https://quellix.example.org/"));
             return box;
         },
         {"OKButton"}},
        {"MailAccountsDialog", QSize(460, 360),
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
        const bool innerPart = qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) != nullptr;
        if (!innerPart && (qobject_cast<QAbstractButton*>(widget) != nullptr || qobject_cast<QLineEdit*>(widget) != nullptr
                           || qobject_cast<QAbstractSpinBox*>(widget) != nullptr))
            found.push_back(widget);
    }
    return found;
}

// What a user reads next to a control: the label it is the buddy of, else its own text,
// else the dialog's caption.
QString visibleLabel(QDialog& dialog, QWidget& control)
{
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
    return QRect(widget.mapTo(&dialog, QPoint(0, 0)), widget.size());
}

// WCAG's relative luminance and contrast ratio.
double luminance(QColor colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(QColor one, QColor other)
{
    const double first = luminance(one);
    const double second = luminance(other);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QPalette darkPalette()
{
    QPalette dark;
    for (const auto role : {QPalette::Window, QPalette::Button, QPalette::AlternateBase})
        dark.setColor(role, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText,
                            QPalette::HighlightedText})
        dark.setColor(role, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    dark.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    return dark;
}

class DialogsOnAnyDesktopTest : public ::testing::Test {
protected:
    ~DialogsOnAnyDesktopTest() override { QApplication::setFont(desktopFont_); }

    std::unique_ptr<QDialog> show(const DialogCase& c)
    {
        std::unique_ptr<QDialog> dialog = c.make(settings_);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    const QPalette desktopPalette_ = QApplication::palette();
    const QFont desktopFont_ = QApplication::font();

private:
    test::TempFolder folder_;
    SettingsStore settings_{folder_.file("settings.reg")};
};

TEST_F(DialogsOnAnyDesktopTest, GrowWithTheFontAndCutNothingOff)
{
    QFont large = desktopFont_;
    large.setPointSizeF(desktopFont_.pointSizeF() * 1.75);
    for (const QFont& font : {desktopFont_, large}) {
        QApplication::setFont(font);
        for (const DialogCase& c : dialogCases()) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(font.pointSizeF()) + " points");
            const std::unique_ptr<QDialog> dialog = show(c);
            EXPECT_TRUE(test::atLeast(dialog->size(), c.drawnSize));
            std::vector<QWidget*> shown;
            for (QWidget* widget : dialog->findChildren<QWidget*>()) {
                if (widget->isVisible() && (qobject_cast<QLabel*>(widget) != nullptr || qobject_cast<QGroupBox*>(widget) != nullptr
                                            || std::ranges::count(controls(*dialog), widget) != 0))
                    shown.push_back(widget);
            }
            for (QWidget* widget : shown) {
                const std::string name = widget->objectName().toStdString();
                EXPECT_TRUE(dialog->rect().contains(inDialog(*dialog, *widget))) << name << " lies outside";
                const auto* label = qobject_cast<QLabel*>(widget);
                const int neededHeight = label != nullptr && label->wordWrap() ? label->heightForWidth(label->width())
                                                                               : widget->minimumSizeHint().height();
                EXPECT_GE(widget->width(), widget->minimumSizeHint().width()) << name << " is cut off";
                EXPECT_GE(widget->height(), neededHeight) << name << " is cut off";
                for (QWidget* other : shown) {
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
    } palettes[] = {{"the desktop's palette", desktopPalette_}, {"a dark palette", darkPalette()}};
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
                const QColor text = label->palette().color(label->foregroundRole());
                const QRect area = inDialog(*dialog, *label);
                const QImage withText = dialog->grab().toImage();
                QPalette hidden = label->palette();
                hidden.setColor(label->foregroundRole(), Qt::transparent);
                label->setPalette(hidden);
                const QImage behind = dialog->grab().toImage();

                double worst = 21;
                int closestToText = 255 * 3;
                for (int y = area.top(); y <= area.bottom(); ++y) {
                    for (int x = area.left(); x <= area.right(); ++x) {
                        worst = std::min(worst, contrast(text, behind.pixelColor(x, y)));
                        const QColor drawn = withText.pixelColor(x, y);
                        closestToText = std::min(closestToText, std::abs(drawn.red() - text.red())
                                                                    + std::abs(drawn.green() - text.green())
                                                                    + std::abs(drawn.blue() - text.blue()));
                    }
                }
                EXPECT_LE(closestToText, 48) << "the text is not drawn in its palette's colour";
                EXPECT_GE(worst, 4.5);
            }
        }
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
            EXPECT_FALSE(expected.isEmpty());
            EXPECT_EQ(accessible->text(QAccessible::Name), expected);
        }
    }
}

TEST_F(DialogsOnAnyDesktopTest, AClickOnABoxsLabelClicksTheBox)
{
    for (const DialogCase& c : dialogCases()) {
        const std::unique_ptr<QDialog> dialog = show(c);
        for (QAbstractButton* box : dialog->findChildren<QAbstractButton*>()) {
            if (qobject_cast<QCheckBox*>(box) == nullptr && qobject_cast<QRadioButton*>(box) == nullptr)
                continue;
            SCOPED_TRACE(std::string(c.name) + " " + box->objectName().toStdString());
            QLabel* label = nullptr;
            for (QLabel* candidate : dialog->findChildren<QLabel*>()) {
                if (candidate->buddy() == box)
                    label = candidate;
            }
            ASSERT_NE(label, nullptr) << "a box without a label of its own";
            for (int round = 0; round < 2; ++round) {
                const bool before = box->isChecked();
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
        for (QWidget* widget = dialog->nextInFocusChain(); widget != dialog.get(); widget = widget->nextInFocusChain()) {
            // Tab passes over what the dialog hides in its present state.
            if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isVisibleTo(dialog.get())
                && !widget->objectName().startsWith(QLatin1String("qt_")))
                walked.push_back(widget->objectName());
        }
        EXPECT_EQ(walked, c.tabOrder);
    }
}

} // namespace
} // namespace quellix::ui
