// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/edit_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quellix::ui {
namespace {

// The names the program's layout gives the dialog and its controls.
constexpr char kDialogName[] = "Edit_Window";
constexpr char kTextFieldName[] = "Edit1";
constexpr char kExactMatchBoxName[] = "CheckBox1";
constexpr char kExactMatchLabelName[] = "Label1";
constexpr char kOkButtonName[] = "Button1";
constexpr char kCancelButtonName[] = "Button2";

} // namespace

EditDialog::EditDialog(QWidget* parent)
    : ProgramDialog(QString::fromLatin1(kDialogName), tr("Edit"), QSize(275, 88), parent)
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    paintPaletteGradient(Qt::Horizontal);

    // Made in the order Tab walks them.
    textField_ = named(new QLineEdit(this), kTextFieldName);
    // The field has no label of its own: the window's caption names it.
    textField_->setAccessibleName(windowTitle());
    exactMatchBox_ = named(new QCheckBox(this), kExactMatchBoxName);
    exactMatchLabel_ = wrappedLabel(exactMatchExplanation(), kExactMatchLabelName, this);
    pairLabel(exactMatchLabel_, exactMatchBox_);
    okButton_ = named(new QPushButton(tr("OK"), this), kOkButtonName);
    cancelButton_ = named(new QPushButton(tr("Cancel"), this), kCancelButtonName);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    buttons->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(exactMatchBox_, 0, Qt::AlignTop);
    row->addWidget(exactMatchLabel_, 1);
    row->addLayout(buttons);
    auto* content = new QVBoxLayout;
    content->addWidget(textField_);
    content->addLayout(row);
    setContent(content);

    leaveKeysToFields({okButton_, cancelButton_});
    connect(textField_, &QLineEdit::returnPressed, this, &EditDialog::acceptUnlessEmpty);
    connect(okButton_, &QPushButton::clicked, this, &EditDialog::acceptUnlessEmpty);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { done(Cancel); });
}

void EditDialog::load(const QString& text, bool exact)
{
    textField_->setText(text);
    exactMatchBox_->setChecked(exact);
}

QString EditDialog::text() const
{
    return textField_->text();
}

bool EditDialog::exactMatch() const
{
    return exactMatchBox_->isChecked();
}

void EditDialog::acceptUnlessEmpty()
{
    // An emptied field is no entry: the dialog stays open.
    if (!textField_->text().isEmpty())
        done(Ok);
}

void EditDialog::showEvent(QShowEvent* event)
{
    ProgramDialog::showEvent(event);
    // The whole text is selected, so typing replaces it.
    textField_->selectAll();
    textField_->setFocus();
}

void EditDialog::closeEvent(QCloseEvent* event)
{
    // The close box stops the whole walk over the selected entries, not just this one.
    if (isVisible())
        done(Abort);
    event->accept();
}

} // namespace quellix::ui
