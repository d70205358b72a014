// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace quellix::ui {

class MainWindow;

// The two toolbar commands that fill the harvest panes from the page the browser shows,
// changing nothing in the page or the rule lists. Each tells the page by its address afresh
// every time it asks.
class PageInfoCommands : public QObject {
    Q_OBJECT

public:
    explicit PageInfoCommands(MainWindow& window, QObject* parent = nullptr);

    // "Get info": on the inbox every sender and every message's title with the page's letter
    // case; on the contacts page the contacts no sender list knows.
    void getInfo();
    // "Unkn Only": on the inbox only the messages that no rule knows, titles lower-cased; on
    // the contacts page the same as "Get info". The day counts are shown afresh before and
    // after.
    void showUnknownOnly();

private:
    bool isInboxPage();
    bool isContactsPage();
    void listContacts();

    MainWindow& window_;
};

} // namespace quellix::ui
