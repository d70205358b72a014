// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/program_dialog.h"

#include "text/ascii_case.h"
#include "ui/palette_colours.h"
#include "ui/sender_address_entries.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>

namespace quellix::ui {

// Gives the program's dialogs a common base: a smallest size, a background gradient that suits
// light and dark palettes, labels that click their boxes, and control over Enter and Escape. A
// subclass builds its widgets, hands over the layout with setContent() and then chooses a
// gradient; later palette changes arrive through changeEvent() and paintEvent(). AddEntryDialog
// adds a text field with its check boxes and Add button. Its useEntryControls() must run before
// the dialog is shown or read, and senderAddressButtons() before offerSenderAddress(), because
// these store the widgets that the others use.
ProgramDialog::ProgramDialog(const QString& objectName, const QString& caption, QSize smallestSize, QWidget* parent)
    : QDialog(parent), smallestSize_(smallestSize)
{
    setObjectName(objectName);
    setWindowTitle(caption);
}

QString ProgramDialog::exactMatchExplanation()
{
    return tr("Exact match if checked.  If unchecked, partial (contains) match is done.  All matches are case "
              "insensitive.");
}

QLabel* ProgramDialog::wrappedLabel(const QString& text, const char* objectName, QWidget* parent)
{
    auto* label = named(new QLabel(text, parent), objectName);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Call it once, as a widget can have only one top-level layout. With a smallest size of 300 by 200
// and content that wants 340 by 180, the window opens at 340 by 200.
void ProgramDialog::setContent(QLayout* content)
{
    // One cell that holds the content and is never smaller than the smallest size: the
    // window grows with its font but never shrinks below it.
    auto* frame = new QGridLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addLayout(content, 0, 0);
    frame->setColumnMinimumWidth(0, smallestSize_.width());
    frame->setRowMinimumHeight(0, smallestSize_.height());
    // Makes the layout work out its sizes now, so that the sizeHint() below already counts the
    // content and the minimums.
    frame->activate();
    resize(sizeHint());
}

// The accessible name is a copy of the label's text at this moment, so set the text first. Only
// buttons get the event filter; for other controls a click on the label does nothing more.
void ProgramDialog::pairLabel(QLabel* label, QWidget* control)
{
    label->setBuddy(control);
    control->setAccessibleName(label->text());
    if (qobject_cast<QAbstractButton*>(control) != nullptr)
        label->installEventFilter(this);
}

// Stores no colours of its own, so palette changes need no work beyond the repaint: paintEvent()
// takes both ends from the palette.
void ProgramDialog::paintPaletteGradient(Qt::Orientation direction)
{
    gradient_ = Gradient{direction, std::nullopt};
    update();
}

// Call it after the labels are made, since colourLabels() reaches only those that exist by then.
// The gradient must be stored first, because the calls after it read it to decide between the
// designed look and the palette's.
void ProgramDialog::paintDesignedGradient(Qt::Orientation direction, const QColor& from, const QColor& to,
                                          const QColor& text)
{
    gradient_ = Gradient{direction, DesignedLook{from, to, text}};
    colourLabels();
    followPalette();
    update();
}

bool ProgramDialog::showsDesignedLook() const
{
    return gradient_ && gradient_->designed && !isDarkPalette(palette());
}

// Empty only when no gradient was chosen, which is why paintEvent() may dereference the result
// after its own check.
std::optional<std::pair<QColor, QColor>> ProgramDialog::gradientEnds() const
{
    if (!gradient_)
        return std::nullopt;
    if (showsDesignedLook())
        return std::pair{gradient_->designed->from, gradient_->designed->to};
    return paletteGradient(palette());
}

QColor ProgramDialog::labelTextColour() const
{
    return showsDesignedLook() ? gradient_->designed->text : palette().color(QPalette::WindowText);
}

void ProgramDialog::colourLabels()
{
    // A label given the designed colour keeps it through palette changes of the dialog; on a
    // dark palette it inherits the dialog's text colour again.
    const bool designed = showsDesignedLook();
    for (QLabel* label : findChildren<QLabel*>()) {
        if (designed) {
            QPalette colours = label->palette();
            // Only this one role is set on the label; its other colours still come from the
            // dialog.
            colours.setColor(QPalette::WindowText, gradient_->designed->text);
            label->setPalette(colours);
        } else {
            label->setPalette(QPalette());
        }
    }
}

// Does nothing here. It is called after the labels are coloured, both when a designed gradient is
// set and at each later palette change.
void ProgramDialog::followPalette() {}

void ProgramDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A gradient without designed colours needs nothing here. Recolouring the labels sends palette
    // events to the labels and not to the dialog, so this does not call itself again.
    if (event->type() == QEvent::PaletteChange && gradient_ && gradient_->designed) {
        colourLabels();
        followPalette();
    }
}

void ProgramDialog::leaveKeysToFields(std::initializer_list<QPushButton*> buttons)
{
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in a text field
    // would click one of them. With both flags off, the key is left to the field.
    for (QPushButton* button : buttons) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    keepOpenOnEscape();
}

void ProgramDialog::keepOpenOnEscape()
{
    escapeCloses_ = false;
}

void ProgramDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject the dialog on Escape. Returning here keeps the event accepted, so it
    // does not travel on to the parent either.
    if (!escapeCloses_ && event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void ProgramDialog::paintEvent(QPaintEvent* event)
{
    if (!gradient_) {
        QDialog::paintEvent(event);
        return;
    }
    // Read at every paint, so a palette the desktop changes meanwhile is followed.
    const auto [from, to] = *gradientEnds();
    // The gradient runs from the top left corner along one axis only: to (width, 0) for left to
    // right, to (0, height) for top to bottom.
    const QPointF end = gradient_->direction == Qt::Horizontal ? QPointF(width(), 0) : QPointF(0, height());
    QLinearGradient fill(QPointF(0, 0), end);
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    QPainter(this).fillRect(rect(), fill);
}

bool ProgramDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A click on a box's label clicks the box.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* label = qobject_cast<QLabel*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Qt sends the release to the widget that was pressed, even when the pointer has left it.
        // The position is relative to the label, so this test lets the user cancel by moving away
        // before letting go.
        if (label != nullptr && mouse->button() == Qt::LeftButton &&
            label->rect().contains(mouse->position().toPoint())) {
            if (auto* box = qobject_cast<QAbstractButton*>(label->buddy()))
                box->click();
        }
    }
    // The event is not swallowed: the label still handles it after the box was clicked.
    return QDialog::eventFilter(watched, event);
}

std::string AddEntryDialog::text() const
{
    return field_->text().toUtf8().toStdString();
}

bool AddEntryDialog::exactMatch() const
{
    return exactMatch_->isChecked();
}

bool AddEntryDialog::repeat() const
{
    return repeat_->isChecked();
}

void AddEntryDialog::clearField()
{
    field_->clear();
}

// The address is stored even when the buttons stay hidden. Each button is enabled on its own, only
// if its entry function makes a non-empty entry from this address.
void AddEntryDialog::offerSenderAddress(bool offered, const std::string& address)
{
    senderAddress_ = address;
    senderAddressButton_->setVisible(offered);
    senderDomainButton_->setVisible(offered);
    senderAddressButton_->setEnabled(!senderAddressEntry(address).empty());
    senderDomainButton_->setEnabled(!senderDomainEntry(address).empty());
}

// The returned row has no parent yet; the caller must add it to a layout. The buttons stay hidden
// until offerSenderAddress() shows them.
QBoxLayout* AddEntryDialog::senderAddressButtons(std::function<void()> add)
{
    senderAddressButton_ = named(new QPushButton(tr("Add the sender's address"), this), "SenderAddressButton");
    senderDomainButton_ = named(new QPushButton(tr("Add the sender's domain"), this), "SenderDomainButton");
    // Builds the click handler for one button from the function that makes its entry. The handler
    // reads senderAddress_ when clicked, not now, so an address offered later is the one used.
    const auto addEntry = [this, add](std::string (*entryOf)(std::string_view)) {
        return [this, add, entryOf] {
            // The field must be filled before add() runs, so that code reading text() there gets
            // the new entry.
            field_->setText(QString::fromStdString(entryOf(senderAddress_)));
            add();
        };
    };
    connect(senderAddressButton_, &QPushButton::clicked, this, addEntry(&senderAddressEntry));
    connect(senderDomainButton_, &QPushButton::clicked, this, addEntry(&senderDomainEntry));
    auto* row = new QHBoxLayout;
    for (QPushButton* button : {senderAddressButton_, senderDomainButton_}) {
        button->setAutoDefault(false);
        button->hide();
        row->addWidget(button);
    }
    row->addStretch();
    return row;
}

void AddEntryDialog::useEntryControls(QLineEdit* field, QCheckBox* exactMatch, QCheckBox* repeat, QPushButton* add)
{
    field_ = field;
    exactMatch_ = exactMatch;
    repeat_ = repeat;
    // The field starts empty, and textChanged comes only when the text changes, so the starting
    // state has to be set by hand.
    add->setEnabled(false);
    connect(field, &QLineEdit::textChanged, add, [add](const QString& typed) { add->setEnabled(!typed.isEmpty()); });
    // Enter goes through the Add button's click, so it does the same as the mouse. With an empty
    // field it does nothing.
    connect(field, &QLineEdit::returnPressed, add, [field, add] {
        if (!field->text().isEmpty())
            add->click();
    });
}

// The lower-cased text is put back into the field, so text() gives that form after the dialog has
// closed: "Sale" is read as "sale". Read it before the next showing, which clears the field.
void AddEntryDialog::acceptEntry()
{
    field_->setText(QString::fromStdString(text::lowerAscii(text())));
    done(Accepted);
}

void AddEntryDialog::showEvent(QShowEvent* event)
{
    ProgramDialog::showEvent(event);
    // A spontaneous event comes from the window system, such as when a minimised window is
    // restored; what the user has typed must survive that. Only a showing by the program starts
    // with an empty field.
    if (event->spontaneous())
        return;
    field_->clear();
    field_->setFocus();
}

} // namespace quellix::ui
