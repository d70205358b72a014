#include "ui/edit_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quellix::ui {

EditDialog::EditDialog(QWidget* parent)
    : ProgramDialog(QStringLiteral("Edit_Window"), QStringLiteral("Edit"), QSize(275, 88), parent)
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setGradientBackground(Qt::Horizontal, QColor(0xff, 0xff, 0xff), QColor(0xc9, 0xd6, 0xea));

    Edit1 = new QLineEdit(this);
    place(Edit1, QStringLiteral("Edit1"), {8, 8, 259, 21});
    CheckBox1 = new QCheckBox(this);
    place(CheckBox1, QStringLiteral("CheckBox1"), {8, 38, 15, 17});
    Label1 = new QLabel(QStringLiteral("Exact match if checked.  If unchecked, partial (contains) match is "
                                       "done.  All matches are case insensitive."),
                        this);
    place(Label1, QStringLiteral("Label1"), {24, 37, 160, 48});
    Label1->setWordWrap(true);
    // Small enough for the long sentence to fit the small window also with wider fonts than Tahoma.
    Label1->setFont(QFont(QStringLiteral("Tahoma"), 7));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    place(Button1, QStringLiteral("Button1"), {192, 36, 75, 23});
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    place(Button2, QStringLiteral("Button2"), {192, 61, 75, 23});

    leaveKeysToFields({Button1, Button2});
    connect(Edit1, &QLineEdit::returnPressed, this, &EditDialog::Button1Click);
    connect(Button1, &QPushButton::clicked, this, &EditDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, [this] { done(Cancel); });
}

void EditDialog::load(const QString& text, bool exact)
{
    Edit1->setText(text);
    CheckBox1->setChecked(exact);
}

QString EditDialog::text() const
{
    return Edit1->text();
}

bool EditDialog::exactMatch() const
{
    return CheckBox1->isChecked();
}

void EditDialog::Button1Click()
{
    // An emptied field is no entry: the dialog stays open.
    if (!Edit1->text().isEmpty())
        done(Ok);
}

void EditDialog::showEvent(QShowEvent* event)
{
    ProgramDialog::showEvent(event);
    // The whole text is selected, so typing replaces it.
    Edit1->selectAll();
    Edit1->setFocus();
}

void EditDialog::closeEvent(QCloseEvent* event)
{
    // The close box stops the whole walk over the selected entries, not just this one.
    if (isVisible())
        done(Abort);
    event->accept();
}

} // namespace quellix::ui
