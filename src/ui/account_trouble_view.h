// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/account_address.h"

#include <QCoreApplication>
#include <QString>

#include <map>
#include <string>

class QLabel;

namespace quellix::ui {

class MainWindow;

// Tells the user of mail accounts whose checks fail: a desktop notification when an account
// begins failing and one when it works again, and while any fails, a warning icon in the
// status bar and lines in the tray icon's tooltip that name every failing account and why.
class AccountTroubleView {
    Q_DECLARE_TR_FUNCTIONS(AccountTroubleView)

public:
    explicit AccountTroubleView(MainWindow& window);
    ~AccountTroubleView();
    AccountTroubleView(const AccountTroubleView&) = delete;
    AccountTroubleView& operator=(const AccountTroubleView&) = delete;

    // The account with this id fails for `reason` (a sentence from the server or the
    // connection); `tellNow`: it has just begun failing, and is told now.
    void failing(const std::string& id, const imap::AccountAddress& address, const QString& reason, bool tellNow);
    // The account works (again); `tellNow`: it had been failing, and its recovery is told now.
    void working(const std::string& id, const imap::AccountAddress& address, bool tellNow);
    // The account is no more: its trouble, if any, goes.
    void forget(const std::string& id);

    // How the account is named to the user: its user and its server.
    static QString accountName(const imap::AccountAddress& address);

private:
    void showPanel();

    MainWindow& window_;
    QLabel* panel_;                           // the icon in the window's status bar, and gone with the view
    std::map<std::string, QString> troubles_; // by account id
};

} // namespace quellix::ui
