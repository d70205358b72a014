#include "ui/add_filter_dialog.h"

#include "ui/message_boxes.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace quellix::ui {

AddFilterDialog::AddFilterDialog(QWidget* parent)
    : AddEntryDialog(QStringLiteral("Add_filter"), QStringLiteral("Add filter"), QSize(373, 178), parent)
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setGradientBackground(Qt::Vertical, QColor(0xff, 0xff, 0xff), QColor(0xc9, 0xd6, 0xea));

    Label8 = new QLabel(QStringLiteral("Filter name"), this);
    place(Label8, QStringLiteral("Label8"), {8, 6, 100, 14});
    Edit1 = new QLineEdit(this);
    place(Edit1, QStringLiteral("Edit1"), {8, 22, 357, 21});
    GroupBox1 = new QGroupBox(this);
    place(GroupBox1, QStringLiteral("GroupBox1"), {8, 50, 357, 88});

    const char* const listNames[] = {"Spam list", "Not spam list", "Friends list", "Not friend list"};
    for (int i = 0; i < 4; ++i) {
        const auto at = static_cast<std::size_t>(i);
        radioButtons_[at] = new QRadioButton(GroupBox1);
        place(radioButtons_[at], QStringLiteral("RadioButton%1").arg(i + 1), {8, 10 + i * 19, 15, 17});
        radioLabels_[at] = new QLabel(QString::fromLatin1(listNames[i]), GroupBox1);
        place(radioLabels_[at], QStringLiteral("Label%1").arg(i + 2), {26, 11 + i * 19, 100, 14});
        radioLabels_[at]->installEventFilter(this);
    }
    CheckBox1 = new QCheckBox(GroupBox1);
    place(CheckBox1, QStringLiteral("CheckBox1"), {140, 10, 15, 17});
    CheckBox1->setChecked(true);
    Label7 = new QLabel(QStringLiteral("Exact match if checked.  If unchecked, partial (contains) match is "
                                       "done.  All matches are case insensitive"),
                        GroupBox1);
    place(Label7, QStringLiteral("Label7"), {158, 9, 192, 70});
    Label7->setWordWrap(true);
    Label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    CheckBox2 = new QCheckBox(this);
    place(CheckBox2, QStringLiteral("CheckBox2"), {8, 148, 15, 17});
    Label6 = new QLabel(QStringLiteral("Repeat"), this);
    place(Label6, QStringLiteral("Label6"), {26, 149, 40, 14});
    Button1 = new QPushButton(QStringLiteral("Add"), this);
    place(Button1, QStringLiteral("Button1"), {206, 145, 75, 25});
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    place(Button2, QStringLiteral("Button2"), {290, 145, 75, 25});

    leaveKeysToFields({Button1, Button2});
    useEntryControls(Edit1, CheckBox1, CheckBox2, Button1);
    connect(Button1, &QPushButton::clicked, this, &AddFilterDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, [this] { done(Rejected); });
}

std::optional<RuleListId> AddFilterDialog::chosenList() const
{
    for (std::size_t i = 0; i < radioButtons_.size(); ++i) {
        if (radioButtons_[i]->isChecked())
            return kAllRuleLists[i];
    }
    return std::nullopt;
}

void AddFilterDialog::Button1Click()
{
    if (!chosenList()) {
        showNotice(this, QStringLiteral("Please select filter list !"));
        return;
    }
    acceptEntry();
}

bool AddFilterDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A click on a list's name picks its radio button.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (std::size_t i = 0; i < radioLabels_.size(); ++i) {
            if (watched == radioLabels_[i])
                radioButtons_[i]->setChecked(true);
        }
    }
    return AddEntryDialog::eventFilter(watched, event);
}

} // namespace quellix::ui
