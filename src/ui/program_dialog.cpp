// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/program_dialog.h"

#include "text/ascii_case.h"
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
namespace {

// How much of the palette's highlight colour tints the far end of a palette gradient: enough
// to show the gradient, little enough to keep the window colour's contrast with its text.
constexpr qreal kHighlightTint = 0.2;

QColor blend(const QColor& from, const QColor& to, qreal share)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * share,
                            from.greenF() + (to.greenF() - from.greenF()) * share,
                            from.blueF() + (to.blueF() - from.blueF()) * share);
}

} // namespace

ProgramDialog::ProgramDialog(const QString& objectName, const QString& caption, QSize smallestSize,
                             QWidget* parent)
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

void ProgramDialog::setContent(QLayout* content)
{
    // One cell that holds the content and is never smaller than the smallest size: the
    // window grows with its font but never shrinks below it.
    auto* frame = new QGridLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addLayout(content, 0, 0);
    frame->setColumnMinimumWidth(0, smallestSize_.width());
    frame->setRowMinimumHeight(0, smallestSize_.height());
    frame->activate();
    resize(sizeHint());
}

void ProgramDialog::pairLabel(QLabel* label, QWidget* control)
{
    label->setBuddy(control);
    control->setAccessibleName(label->text());
    if (qobject_cast<QAbstractButton*>(control) != nullptr)
        label->installEventFilter(this);
}

void ProgramDialog::paintPaletteGradient(Qt::Orientation direction)
{
    gradient_ = Gradient{direction, std::nullopt};
    update();
}

void ProgramDialog::paintFixedGradient(Qt::Orientation direction, const QColor& from, const QColor& to,
                                       const QColor& text)
{
    gradient_ = Gradient{direction, std::pair{from, to}};
    for (QLabel* label : findChildren<QLabel*>()) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, text);
        label->setPalette(colours);
    }
    update();
}

void ProgramDialog::leaveKeysToFields(std::initializer_list<QPushButton*> buttons)
{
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
    const QColor window = palette().color(QPalette::Window);
    const auto [from, to] = gradient_->fixedColours.value_or(
        std::pair{window, blend(window, palette().color(QPalette::Highlight), kHighlightTint)});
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
        if (label != nullptr && mouse->button() == Qt::LeftButton
            && label->rect().contains(mouse->position().toPoint())) {
            if (auto* box = qobject_cast<QAbstractButton*>(label->buddy()))
                box->click();
        }
    }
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

void AddEntryDialog::offerSenderAddress(bool offered, const std::string& address)
{
    senderAddress_ = address;
    senderAddressButton_->setVisible(offered);
    senderDomainButton_->setVisible(offered);
    senderAddressButton_->setEnabled(!senderAddressEntry(address).empty());
    senderDomainButton_->setEnabled(!senderDomainEntry(address).empty());
}

QBoxLayout* AddEntryDialog::senderAddressButtons(std::function<void()> add)
{
    senderAddressButton_ = named(new QPushButton(tr("Add the sender's address"), this), "SenderAddressButton");
    senderDomainButton_ = named(new QPushButton(tr("Add the sender's domain"), this), "SenderDomainButton");
    const auto addEntry = [this, add](std::string (*entryOf)(std::string_view)) {
        return [this, add, entryOf] {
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
    add->setEnabled(false);
    connect(field, &QLineEdit::textChanged, add, [add](const QString& typed) { add->setEnabled(!typed.isEmpty()); });
    connect(field, &QLineEdit::returnPressed, add, [field, add] {
        if (!field->text().isEmpty())
            add->click();
    });
}

void AddEntryDialog::acceptEntry()
{
    field_->setText(QString::fromStdString(text::lowerAscii(text())));
    done(Accepted);
}

void AddEntryDialog::showEvent(QShowEvent* event)
{
    ProgramDialog::showEvent(event);
    if (event->spontaneous())
        return;
    field_->clear();
    field_->setFocus();
}

} // namespace quellix::ui
