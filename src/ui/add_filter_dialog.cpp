// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/add_filter_dialog.h"

#include "ui/message_boxes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quellix::ui {
namespace {

// The names the program's layout gives the dialog and its controls; the lists' buttons and
// labels in the order of kAllRuleLists.
constexpr char kDialogName[] = "Add_filter";
constexpr char kNameLabelName[] = "Label8";
constexpr char kNameFieldName[] = "Edit1";
constexpr char kListChoiceName[] = "GroupBox1";
constexpr std::array<const char*, 4> kListButtonNames = {"RadioButton1", "RadioButton2", "RadioButton3",
                                                         "RadioButton4"};
// These numbers run one ahead of the buttons': index 0 pairs RadioButton1 with Label2, index 3
// RadioButton4 with Label5.
constexpr std::array<const char*, 4> kListLabelNames = {"Label2", "Label3", "Label4", "Label5"};
constexpr char kExactMatchBoxName[] = "CheckBox1";
constexpr char kExactMatchLabelName[] = "Label7";
constexpr char kRepeatBoxName[] = "CheckBox2";
constexpr char kRepeatLabelName[] = "Label6";
constexpr char kAddButtonName[] = "Button1";
constexpr char kCancelButtonName[] = "Button2";

} // namespace

AddFilterDialog::AddFilterDialog(QWidget* parent)
    : AddEntryDialog(QString::fromLatin1(kDialogName), tr("Add filter"), QSize(373, 178), parent)
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    paintPaletteGradient(Qt::Vertical);

    // Made in the order Tab walks them.
    nameLabel_ = named(new QLabel(tr("Filter name"), this), kNameLabelName);
    nameField_ = named(new QLineEdit(this), kNameFieldName);
    pairLabel(nameLabel_, nameField_);
    listChoice_ = named(new QGroupBox(this), kListChoiceName);
    // The order has to match kAllRuleLists, since chosenList() turns a button's index straight
    // into a list. Swapping two names here alone would put entries into the wrong list.
    const std::array<QString, 4> listNames = {tr("Spam list"), tr("Not spam list"), tr("Friends list"),
                                              tr("Not friend list")};
    auto* choice = new QGridLayout(listChoice_);
    for (std::size_t i = 0; i < listButtons_.size(); ++i) {
        // Radio buttons with the same parent exclude each other, so the group box as parent is
        // what allows one pick at most. None is checked here, so the dialog starts with no list
        // picked.
        listButtons_[i] = named(new QRadioButton(listChoice_), kListButtonNames[i]);
        listLabels_[i] = named(new QLabel(listNames[i], listChoice_), kListLabelNames[i]);
        pairLabel(listLabels_[i], listButtons_[i]);
        choice->addWidget(listButtons_[i], static_cast<int>(i), 0);
        choice->addWidget(listLabels_[i], static_cast<int>(i), 1);
    }
    // Shares the group box with the radio buttons but stays independent of them, because a check
    // box is not exclusive by default.
    exactMatchBox_ = named(new QCheckBox(listChoice_), kExactMatchBoxName);
    exactMatchBox_->setChecked(true);
    // Unlike the add and edit dialogs' text, this one has no full stop at the end.
    exactMatchLabel_ = wrappedLabel(tr("Exact match if checked.  If unchecked, partial (contains) match is "
                                       "done.  All matches are case insensitive"),
                                    kExactMatchLabelName, listChoice_);
    pairLabel(exactMatchLabel_, exactMatchBox_);
    // Column 2 holds no widget: it is an 8 pixel gap between the list names and the exact match
    // box.
    choice->setColumnMinimumWidth(2, 8);
    choice->addWidget(exactMatchBox_, 0, 3, Qt::AlignTop);
    // Spans as many rows as there are radio buttons, four, so the wrapped text can use the height
    // of them all instead of making the first row tall.
    choice->addWidget(exactMatchLabel_, 0, 4, static_cast<int>(listButtons_.size()), 1);
    choice->setColumnStretch(4, 1);

    repeatBox_ = named(new QCheckBox(this), kRepeatBoxName);
    repeatLabel_ = named(new QLabel(tr("Repeat"), this), kRepeatLabelName);
    pairLabel(repeatLabel_, repeatBox_);
    addButton_ = named(new QPushButton(tr("Add"), this), kAddButtonName);
    cancelButton_ = named(new QPushButton(tr("Cancel"), this), kCancelButtonName);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(repeatBox_);
    bottom->addWidget(repeatLabel_);
    bottom->addStretch();
    bottom->addWidget(addButton_);
    bottom->addWidget(cancelButton_);
    auto* content = new QVBoxLayout;
    content->addWidget(nameLabel_);
    content->addWidget(nameField_);
    // The group box takes the spare height when the dialog grows, and the rows around it keep
    // theirs.
    content->addWidget(listChoice_, 1);
    // Goes through addToChosenList(), not straight to acceptEntry(), so that this way in cannot
    // skip the check for a picked list either.
    content->addLayout(senderAddressButtons([this] { addToChosenList(); }));
    content->addLayout(bottom);
    setContent(content);

    leaveKeysToFields({addButton_, cancelButton_});
    useEntryControls(nameField_, exactMatchBox_, repeatBox_, addButton_);
    connect(addButton_, &QPushButton::clicked, this, &AddFilterDialog::addToChosenList);
    // Leaves "Repeat" as it is, unlike AddDialog::cancel(), so a tick survives a cancelled
    // showing.
    connect(cancelButton_, &QPushButton::clicked, this, [this] { done(Rejected); });
}

// Maps the checked button to its list by position: with the third button checked, i is 2 and the
// result is kAllRuleLists[2]. The result is empty until the first pick; after that a click can
// move the choice but not clear it.
std::optional<RuleListId> AddFilterDialog::chosenList() const
{
    for (std::size_t i = 0; i < listButtons_.size(); ++i) {
        if (listButtons_[i]->isChecked())
            return kAllRuleLists[i];
    }
    return std::nullopt;
}

void AddFilterDialog::addToChosenList()
{
    // Checked before acceptEntry(), which closes the dialog. Returning here keeps it open with the
    // typed name untouched, so the user can pick a list and press "Add" again.
    if (!chosenList()) {
        showNotice(this, tr("Please select filter list !"));
        return;
    }
    acceptEntry();
}

} // namespace quellix::ui
