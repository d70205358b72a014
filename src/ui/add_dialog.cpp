#include "ui/add_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quellix::ui {

AddDialog::AddDialog(QWidget* parent)
    : AddEntryDialog(QStringLiteral("add"), QStringLiteral("Add"), QSize(363, 79), parent)
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setGradientBackground(Qt::Horizontal, QColor(0xff, 0xff, 0xff), QColor(0xc9, 0xd6, 0xea));

    Label1 = new QLabel(QStringLiteral("Title:"), this);
    place(Label1, QStringLiteral("Label1"), {8, 12, 32, 16});
    Edit1 = new QLineEdit(this);
    place(Edit1, QStringLiteral("Edit1"), {42, 9, 226, 21});
    Button1 = new QPushButton(QStringLiteral("Add"), this);
    place(Button1, QStringLiteral("Button1"), {280, 7, 75, 25});
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    place(Button2, QStringLiteral("Button2"), {280, 42, 75, 25});
    CheckBox2 = new QCheckBox(this);
    place(CheckBox2, QStringLiteral("CheckBox2"), {8, 44, 15, 17});
    Label3 = new QLabel(QStringLiteral("Repeat"), this);
    place(Label3, QStringLiteral("Label3"), {24, 45, 38, 14});
    CheckBox1 = new QCheckBox(this);
    place(CheckBox1, QStringLiteral("CheckBox1"), {66, 36, 15, 17});
    CheckBox1->setChecked(true);
    Label2 = new QLabel(QStringLiteral("Exact match if checked.  If unchecked, partial (contains) match is "
                                       "done.  All matches are case insensitive."),
                        this);
    place(Label2, QStringLiteral("Label2"), {82, 35, 192, 42});
    Label2->setWordWrap(true);
    // Small enough for the long sentence to fit the small window also with wider fonts than Tahoma.
    Label2->setFont(QFont(QStringLiteral("Tahoma"), 7));
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    leaveKeysToFields({Button1, Button2});
    useEntryControls(Edit1, CheckBox1, CheckBox2, Button1);
    connect(Button1, &QPushButton::clicked, this, &AddDialog::acceptEntry);
    connect(Button2, &QPushButton::clicked, this, &AddDialog::Button2Click);
}

void AddDialog::Button2Click()
{
    CheckBox2->setChecked(false);
    done(Rejected);
}

} // namespace quellix::ui
