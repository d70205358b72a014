// SPDX-License-Identifier: GPL-3.0-or-later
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
    void cancel();

    QLabel* titleLabel_ = nullptr;
    QLineEdit* titleField_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QCheckBox* repeatBox_ = nullptr;
    QLabel* repeatLabel_ = nullptr;
    QCheckBox* exactMatchBox_ = nullptr;
    QLabel* exactMatchLabel_ = nullptr;
};

} // namespace quellix::ui
