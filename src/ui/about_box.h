// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/program_dialog.h"

class QLabel;
class QPushButton;

namespace quellix::ui {

// "About": the program's name, version and maker on a blue-to-black gradient (the palette's
// colours on a dark desktop), a line that sends the user to the maker's web site for a newer
// version, and "OK".
class AboutBox : public ProgramDialog {
    Q_OBJECT

public:
    explicit AboutBox(QWidget* parent = nullptr);

    // The address the link opens; the link shows its site name.
    void setMakerWebSite(const QString& address);

signals:
    // The link to the maker's web site was clicked.
    void linkClicked();

protected:
    void followPalette() override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* visitLabel_ = nullptr;
    QLabel* siteLink_ = nullptr;
    QLabel* newerVersionLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

} // namespace quellix::ui
