// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/settings_store.h"
#include "ui/program_dialog.h"

class QLabel;
class QPushButton;
class QSpinBox;

namespace quellix::ui {

// "Form3", caption "Interval": asks for N, the minutes between two presses of the page's
// check-mail button. "OK", or Enter in the spin field, closes with Yes; "CANCEL" with Cancel;
// the close box with Abort. There is no default button and Escape does nothing. The minutes
// are read from the settings ("Form3", "SpinEdit1_Value") at the first showing in a run and
// written back at every close, whichever way it closes.
class IntervalDialog : public ProgramDialog {
    Q_OBJECT

public:
    // How the dialog closed, as exec() returns it.
    static constexpr int kYes = 6;
    static constexpr int kCancel = 2;
    static constexpr int kAbort = 3;

    explicit IntervalDialog(SettingsStore& settings, QWidget* parent = nullptr);

    // N: the whole minutes in the spin field, 1 to 10000.
    int minutes() const;

    // Keeps the minutes; a failure to write them is shown in the error box.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SettingsStore& settings_;
    bool keptValueRead_ = false;

    QLabel* explanationLabel_ = nullptr;
    QLabel* minutesLabel_ = nullptr;
    QSpinBox* minutesField_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace quellix::ui
