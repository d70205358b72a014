// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/rule_lists.h"
#include "ui/program_dialog.h"

#include <array>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quellix::ui {

// "Add_filter": adding an entry to the rule list the user picks with one of four radio
// buttons (a click on a button's label picks it too). "Add" (or Enter in a field that holds
// text) closes with Accepted after lower-casing the field, but only once a list is picked;
// "Cancel" and the close box close with Rejected. There is no default button and Escape does
// nothing. The picked list and both boxes keep their state from one showing to the next.
class AddFilterDialog : public AddEntryDialog {
    Q_OBJECT

public:
    explicit AddFilterDialog(QWidget* parent = nullptr);

    std::optional<RuleListId> chosenList() const;

private:
    // "Add": refuses while no list is picked.
    void addToChosenList();

    QLabel* nameLabel_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QGroupBox* listChoice_ = nullptr;
    // In the order of kAllRuleLists: spam, not spam, friends, not friend.
    std::array<QRadioButton*, 4> listButtons_{};
    std::array<QLabel*, 4> listLabels_{};
    QCheckBox* exactMatchBox_ = nullptr;
    QLabel* exactMatchLabel_ = nullptr;
    QCheckBox* repeatBox_ = nullptr;
    QLabel* repeatLabel_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace quellix::ui
