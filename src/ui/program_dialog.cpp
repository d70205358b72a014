#include "ui/program_dialog.h"

#include "text/ascii_case.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace quellix::ui {

ProgramDialog::ProgramDialog(const QString& objectName, const QString& caption, QSize clientSize,
                             QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setFixedSize(clientSize);
}

void ProgramDialog::place(QWidget* control, const QString& name, QRect geometry)
{
    control->setObjectName(name);
    control->setGeometry(geometry);
}

void ProgramDialog::setGradientBackground(Qt::Orientation direction, const QColor& from, const QColor& to,
                                          const QString& moreRules)
{
    const bool across = direction == Qt::Horizontal;
    setStyleSheet(QStringLiteral("QDialog#%1 { background: qlineargradient(x1:0, y1:0, x2:%2, y2:%3, "
                                 "stop:0 %4, stop:1 %5); }")
                      .arg(objectName(), across ? QStringLiteral("1") : QStringLiteral("0"),
                           across ? QStringLiteral("0") : QStringLiteral("1"), from.name(), to.name())
                  + moreRules);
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
