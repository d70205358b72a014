#pragma once

#include "ui/program_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quellix::ui {

// "add": adding an entry to one rule list; the command that shows it sets its caption. It
// closes with Accepted ("Add", or Enter in a field that holds text) after lower-casing the
// field, and with Rejected on "Cancel" (which also unticks "Repeat") or the close box (which
// leaves it). There is no default button and Escape does nothing. The two boxes keep their
// state from one showing to the next.
class AddDialog : public AddEntryDialog {
    Q_OBJECT

public:
    explicit AddDialog(QWidget* parent = nullptr);

private:
    void Button2Click();

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QLabel* Label3 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label2 = nullptr;
};

} // namespace quellix::ui
