// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/program_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quellix::ui {

// "Edit_Window": changing one entry's text and exact-match flag. "OK" (or Enter in the field)
// closes with Ok while the field holds text, "Cancel" with Cancel, the close box with Abort.
// There is no default button and Escape does nothing.
class EditDialog : public ProgramDialog {
    Q_OBJECT

public:
    enum Result { Ok = QDialog::Accepted, Cancel = 2, Abort = 3 };

    explicit EditDialog(QWidget* parent = nullptr);

    // Puts an entry into the dialog before it is shown.
    void load(const QString& text, bool exact);
    QString text() const;
    bool exactMatch() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void acceptUnlessEmpty();

    QLineEdit* textField_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QCheckBox* exactMatchBox_ = nullptr;
    QLabel* exactMatchLabel_ = nullptr;
};

} // namespace quellix::ui
