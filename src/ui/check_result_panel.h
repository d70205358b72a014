// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <string>

class QLabel;

namespace quellix::ui {

class MainWindow;

// A panel of the window's status bar, left of the loop's trouble, that says what the last
// check of the page did, or why the page could not be checked. The countdown keeps its own
// panel.
class CheckResultPanel {
    Q_DECLARE_TR_FUNCTIONS(CheckResultPanel)

public:
    explicit CheckResultPanel(MainWindow& window);
    ~CheckResultPanel();
    CheckResultPanel(const CheckResultPanel&) = delete;
    CheckResultPanel& operator=(const CheckResultPanel&) = delete;

    // "Read 19, deleted 3, unknown 5".
    void showCounts(std::size_t read, std::size_t deleted, std::size_t unknown);
    // The page at `address` looks like an inbox, but neither the classic scanners nor a
    // layout can read it. Told once per address: the panel is left as it is when the last
    // page told was this one.
    void showUnreadable(const std::string& address);
    // The webmail asks the user to sign in again.
    void showSignedOut();

    static QString countsText(std::size_t read, std::size_t deleted, std::size_t unknown);
    static QString unreadableText(const std::string& address);
    static QString signedOutText();

private:
    QLabel* panel_; // in the window's status bar, and gone with the view
    std::string unreadableTold_;
};

} // namespace quellix::ui
