// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/interval_dialog.h"

#include "checking/interval_value.h"
#include "platform/io_error.h"
#include "ui/message_boxes.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quellix::ui {
namespace {

// The names the program's layout gives the dialog and its controls.
constexpr char kDialogName[] = "Form3";
// These are the object names under which the dialog and its controls can be found at run time.
// Unlike the captions they are not passed through tr(), so they stay the same in every language.
constexpr char kExplanationLabelName[] = "Label2";
constexpr char kMinutesLabelName[] = "Label1";
constexpr char kMinutesFieldName[] = "SpinEdit1";
constexpr char kOkButtonName[] = "Button1";
constexpr char kCancelButtonName[] = "Button2";

} // namespace

// Builds the controls without reading the settings: the field starts at the default, and the first
// showEvent() puts the kept value over it. The store is held by reference and must outlive the
// dialog, because done() still writes to it.
IntervalDialog::IntervalDialog(SettingsStore& settings, QWidget* parent)
    : ProgramDialog(QString::fromLatin1(kDialogName), tr("Interval"), QSize(323, 58), parent), settings_(settings)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // Made in the order Tab walks them.
    explanationLabel_ = wrappedLabel(tr("Set the time beween checks and then click \"OK\u201D to have the "
                                        "Quellix check your Inbox on this frequency and delete any spam "
                                        "that is found."),
                                     kExplanationLabelName, this);
    minutesLabel_ = named(new QLabel(tr("Minutes:"), this), kMinutesLabelName);
    minutesField_ = named(new QSpinBox(this), kMinutesFieldName);
    // The range comes before the value, since a spin box clamps a value to the range it has at
    // that moment. A new QSpinBox ends at 99, so a larger number set first would be cut to 99.
    minutesField_->setRange(checking::kMinIntervalMinutes, checking::kMaxIntervalMinutes);
    minutesField_->setValue(checking::kDefaultIntervalMinutes);
    pairLabel(minutesLabel_, minutesField_);
    okButton_ = named(new QPushButton(tr("OK"), this), kOkButtonName);
    cancelButton_ = named(new QPushButton(tr("CANCEL"), this), kCancelButtonName);
    // White text on dark blue as drawn; a dark palette's own colours on a dark desktop.
    paintDesignedGradient(Qt::Vertical, QColor(0x2f, 0x5f, 0x98), QColor(0x16, 0x34, 0x5c), Qt::white);

    auto* row = new QHBoxLayout;
    row->addWidget(minutesLabel_);
    row->addWidget(minutesField_);
    row->addStretch();
    row->addWidget(okButton_);
    row->addWidget(cancelButton_);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(6, 2, 6, 4);
    content->addWidget(explanationLabel_, 1);
    content->addLayout(row);
    setContent(content);

    leaveKeysToFields({okButton_, cancelButton_});
    // Enter in the spin field means "OK".
    minutesField_->installEventFilter(this);
    // A filter sees only the events of the object it is installed on, and the spin box edits its
    // text in a QLineEdit of its own, so both get the filter.
    if (auto* field = minutesField_->findChild<QLineEdit*>())
        field->installEventFilter(this);
    // Both buttons end in the done() below, so "CANCEL" stores the minutes too; the result tells
    // the caller just how the dialog was closed.
    connect(okButton_, &QPushButton::clicked, this, [this] { done(kYes); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { done(kCancel); });
}

int IntervalDialog::minutes() const
{
    return minutesField_->value();
}

void IntervalDialog::done(int result)
{
    // What was typed counts even when the field still has the focus.
    minutesField_->interpretText();
    // The result is handed on before the write, so a failing write changes neither the result nor
    // the closing. The error box then belongs to the parent, not to the dialog that is closing.
    ProgramDialog::done(result);
    try {
        checking::writeIntervalMinutes(settings_, minutes());
    } catch (const IoError& error) {
        showErrorBox(parentWidget(), QString::fromUtf8(error.what()));
    }
}

void IntervalDialog::showEvent(QShowEvent* event)
{
    ProgramDialog::showEvent(event);
    // A spontaneous show event comes from the window system, for example when a minimized window
    // is restored; what the user was typing is then left alone.
    if (event->spontaneous())
        return;
    // The flag is set before the read, so one attempt is made even when nothing is kept. With 15
    // kept, the first showing gives 15; if the user then closes with 20, the next showing still
    // has 20 in the field.
    if (!keptValueRead_) {
        keptValueRead_ = true;
        if (const auto kept = checking::readIntervalMinutes(settings_))
            minutesField_->setValue(*kept);
    }
    minutesField_->setFocus();
    // With the number selected, the first digit typed replaces it instead of being added to it.
    minutesField_->selectAll();
}

void IntervalDialog::closeEvent(QCloseEvent* event)
{
    // The close box ends the dialog with Abort; the window itself is only hidden.
    event->ignore();
    // A close event that reaches a dialog already hidden must not run done() again, which would
    // write the minutes a second time and change the result to Abort.
    if (isVisible())
        done(kAbort);
}

bool IntervalDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The click takes the same way as the mouse, through done(kYes), which interprets the
            // typed text. Returning true keeps the key from travelling on to the field.
            okButton_->click();
            return true;
        }
    }
    return ProgramDialog::eventFilter(watched, event);
}

} // namespace quellix::ui
