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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Button1Click();

    QLabel* Label8 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    // In the order of kAllRuleLists: spam, not spam, friends, not friend.
    std::array<QRadioButton*, 4> radioButtons_{};
    std::array<QLabel*, 4> radioLabels_{};
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label7 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};

} // namespace quellix::ui
