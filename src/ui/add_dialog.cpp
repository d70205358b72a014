// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/add_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quellix::ui {
namespace {

// The names the program's layout gives the dialog and its controls.
constexpr char kDialogName[] = "add";
constexpr char kTitleLabelName[] = "Label1";
constexpr char kTitleFieldName[] = "Edit1";
constexpr char kAddButtonName[] = "Button1";
constexpr char kCancelButtonName[] = "Button2";
constexpr char kRepeatBoxName[] = "CheckBox2";
constexpr char kRepeatLabelName[] = "Label3";
constexpr char kExactMatchBoxName[] = "CheckBox1";
constexpr char kExactMatchLabelName[] = "Label2";

} // namespace

AddDialog::AddDialog(QWidget* parent)
    : AddEntryDialog(QString::fromLatin1(kDialogName), tr("Add"), QSize(363, 79), parent)
{
    // CustomizeWindowHint switches off the window system's default title bar controls, so just the
    // two hints named after it, title and close box, are asked for.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    paintPaletteGradient(Qt::Horizontal);

    // Made in the order Tab walks them.
    titleLabel_ = named(new QLabel(tr("Title:"), this), kTitleLabelName);
    titleField_ = named(new QLineEdit(this), kTitleFieldName);
    addButton_ = named(new QPushButton(tr("Add"), this), kAddButtonName);
    cancelButton_ = named(new QPushButton(tr("Cancel"), this), kCancelButtonName);
    repeatBox_ = named(new QCheckBox(this), kRepeatBoxName);
    repeatLabel_ = named(new QLabel(tr("Repeat"), this), kRepeatLabelName);
    exactMatchBox_ = named(new QCheckBox(this), kExactMatchBoxName);
    // Set once, at construction, while "Repeat" starts unticked as a new QCheckBox does. Nothing
    // here sets either box again when the dialog is shown.
    exactMatchBox_->setChecked(true);
    exactMatchLabel_ = wrappedLabel(exactMatchExplanation(), kExactMatchLabelName, this);
    pairLabel(titleLabel_, titleField_);
    pairLabel(repeatLabel_, repeatBox_);
    pairLabel(exactMatchLabel_, exactMatchBox_);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(repeatBox_, 0, Qt::AlignTop);
    boxes->addWidget(repeatLabel_, 0, Qt::AlignTop);
    boxes->addSpacing(4);
    boxes->addWidget(exactMatchBox_, 0, Qt::AlignTop);
    // The stretch of 1 gives the wrapped explanation all the spare width; the other items in this
    // row have none.
    boxes->addWidget(exactMatchLabel_, 1);
    auto* grid = new QGridLayout;
    grid->addWidget(titleLabel_, 0, 0);
    grid->addWidget(titleField_, 0, 1);
    grid->addWidget(addButton_, 0, 2);
    // Spans columns 0 and 1, which leaves column 2 of this row for "Cancel", right under "Add".
    grid->addLayout(boxes, 1, 0, 1, 2);
    grid->addWidget(cancelButton_, 1, 2, Qt::AlignTop);
    // The callback is the same acceptEntry() that "Add" runs, so both ways in share one path.
    grid->addLayout(senderAddressButtons([this] { acceptEntry(); }), 2, 0, 1, 3);
    setContent(grid);

    leaveKeysToFields({addButton_, cancelButton_});
    // Both boxes have the same type, so the compiler would not notice them swapped: exact match
    // goes before repeat.
    useEntryControls(titleField_, exactMatchBox_, repeatBox_, addButton_);
    connect(addButton_, &QPushButton::clicked, this, &AddDialog::acceptEntry);
    connect(cancelButton_, &QPushButton::clicked, this, &AddDialog::cancel);
}

void AddDialog::cancel()
{
    // Unticked before done(), because done() emits the finishing signals and whoever handles them
    // should already find "Repeat" off.
    repeatBox_->setChecked(false);
    done(Rejected);
}

} // namespace quellix::ui
