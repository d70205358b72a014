// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/dialog_on_first_use.h"
#include "ui/webmail_address_dialog.h"

#include <QFileDialog>
#include <QObject>
#include <QString>

namespace quellix::browser {
class BrowserHost;
}

namespace quellix::ui {

class MainWindow;

// The commands about the webmail site itself: Options › "Webmail address…" sets where the
// "Yahoo" button goes and tells which layout recognises the page shown now; File › "Save page
// for testing" writes the page's text as the checks read it, for a layout file to be made and
// tried against it with the rules tool. Made once, it wires itself to the window's menu items.
class PageSiteCommands : public QObject {
    Q_OBJECT

public:
    // `pages`: the browser the commands read; the window's own when none is given.
    explicit PageSiteCommands(MainWindow& window, browser::BrowserHost* pages = nullptr);

    static constexpr const char* kSavedPageName = "inbox-page.txt";

    void editWebmailAddress(); // Options › "Webmail address…"
    void savePage();           // File › "Save page for testing"

    // What recognises the page shown now, as the dialog says it.
    QString recognisedPageText();

    // Each made when first needed, then kept.
    WebmailAddressDialog& addressDialog() { return addressDialog_.get(); }
    QFileDialog& saveDialog() { return saveDialog_.get(); }

private:
    MainWindow& window_;
    browser::BrowserHost& pages_;
    DialogOnFirstUse<WebmailAddressDialog> addressDialog_;
    DialogOnFirstUse<QFileDialog> saveDialog_;
};

} // namespace quellix::ui
