#include "ui/interval_dialog.h"

#include "checking/interval_value.h"
#include "ui/message_boxes.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>

#include <exception>

namespace quellix::ui {

IntervalDialog::IntervalDialog(SettingsStore& settings, QWidget* parent)
    : ProgramDialog(QStringLiteral("Form3"), QStringLiteral("Interval"), QSize(323, 58), parent),
      settings_(settings)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setGradientBackground(Qt::Vertical, QColor(0x2f, 0x5f, 0x98), QColor(0x16, 0x34, 0x5c),
                          QStringLiteral("QDialog#Form3 QLabel { color: white; }"));

    Label2 = new QLabel(QStringLiteral("Set the time beween checks and then click \"OK\u201D to have the Quellix "
                                       "check your Inbox on this frequency and delete any spam that is found."),
                        this);
    place(Label2, QStringLiteral("Label2"), {6, 1, 311, 32});
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont smaller = font();
    smaller.setPointSize(7);
    Label2->setFont(smaller);
    Label1 = new QLabel(QStringLiteral("Minutes:"), this);
    place(Label1, QStringLiteral("Label1"), {6, 37, 50, 16});
    SpinEdit1 = new QSpinBox(this);
    place(SpinEdit1, QStringLiteral("SpinEdit1"), {58, 34, 70, 21});
    SpinEdit1->setRange(checking::kMinIntervalMinutes, checking::kMaxIntervalMinutes);
    SpinEdit1->setValue(checking::kDefaultIntervalMinutes);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    place(Button1, QStringLiteral("Button1"), {164, 33, 75, 23});
    Button2 = new QPushButton(QStringLiteral("CANCEL"), this);
    place(Button2, QStringLiteral("Button2"), {244, 33, 75, 23});

    leaveKeysToFields({Button1, Button2});
    // Enter in the spin field means "OK".
    SpinEdit1->installEventFilter(this);
    if (auto* field = SpinEdit1->findChild<QLineEdit*>())
        field->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, [this] { done(kYes); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(kCancel); });
}

int IntervalDialog::minutes() const
{
    return SpinEdit1->value();
}

void IntervalDialog::done(int result)
{
    // What was typed counts even when the field still has the focus.
    SpinEdit1->interpretText();
    ProgramDialog::done(result);
    try {
        checking::writeIntervalMinutes(settings_, minutes());
    } catch (const std::exception& error) {
        showErrorBox(parentWidget(), QString::fromUtf8(error.what()));
    }
}

void IntervalDialog::showEvent(QShowEvent* event)
{
    ProgramDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (!keptValueRead_) {
        keptValueRead_ = true;
        if (const auto kept = checking::readIntervalMinutes(settings_))
            SpinEdit1->setValue(*kept);
    }
    SpinEdit1->setFocus();
    SpinEdit1->selectAll();
}

void IntervalDialog::closeEvent(QCloseEvent* event)
{
    // The close box ends the dialog with Abort; the window itself is only hidden.
    event->ignore();
    if (isVisible())
        done(kAbort);
}

bool IntervalDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Button1->click();
            return true;
        }
    }
    return ProgramDialog::eventFilter(watched, event);
}

} // namespace quellix::ui
