// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/page_site_commands.h"

#include "browser/web_browser.h"
#include "mailpage/classic_controls.h"
#include "mailpage/page_address.h"
#include "mailpage/page_scanners.h"
#include "platform/file_io.h"
#include "platform/io_error.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/program_settings.h"

#include <QAction>
#include <QDir>
#include <QFile>

namespace quellix::ui {

// Ties two menu items to the webmail page: one edits the stored start address and shows what
// recognises the current page, the other saves the page's text to a file. Page reads go through
// one browser host, chosen here for good, while settings and layouts come from the window. The two
// dialogs are only described here by functions that build them when first needed. Browser and file
// errors end in an error box, except while recognising a page, where a browser error just means
// that nothing recognised it.
PageSiteCommands::PageSiteCommands(MainWindow& window, browser::BrowserHost* pages)
    : window_(window), pages_(pages != nullptr ? *pages : window.browser()),
      addressDialog_([&window] { return std::make_unique<WebmailAddressDialog>(&window); }), saveDialog_([&window] {
          auto dialog = std::make_unique<QFileDialog>(&window, tr("Save page for testing"));
          dialog->setObjectName(QStringLiteral("savePageDialog"));
          dialog->setAcceptMode(QFileDialog::AcceptSave);
          dialog->setFileMode(QFileDialog::AnyFile);
          dialog->setNameFilter(tr("Text files (*.txt)"));
          // A name typed without an extension gets this one: "page" is saved as "page.txt".
          dialog->setDefaultSuffix(QStringLiteral("txt"));
          // The program's own dialog: the desktop's would run outside the window's event loop.
          dialog->setOption(QFileDialog::DontUseNativeDialog);
          // The home folder at first; later the folder saved to last.
          dialog->setDirectory(QDir::homePath());
          return dialog;
      })
{
    connect(window_.actions().webmailAddress, &QAction::triggered, this, &PageSiteCommands::editWebmailAddress);
    connect(window_.actions().savePage, &QAction::triggered, this, &PageSiteCommands::savePage);
}

// The site layouts are tried first and the built-in classic inbox second, so a layout that
// recognises a classic inbox page is the one named. All failures end in the same last line, so the
// dialog always has a text to show.
QString PageSiteCommands::recognisedPageText()
{
    try {
        const auto& layouts = window_.siteLayouts();
        if (!layouts.empty()) {
            const browser::LayoutPageRead read = pages_.readThroughLayouts(layouts);
            if (const mailpage::SiteLayout* layout = read.recognisedLayout(layouts))
                return tr("This page: %1").arg(QString::fromStdString(layout->caption));
        }
        const browser::PageSnapshot page = pages_.snapshot();
        // The address alone is not enough: the page must also have titles or the inbox controls.
        // An inbox without messages is thus still recognised by its controls, and a page without a
        // known address never is.
        if (page.url && mailpage::isInboxAddress(*page.url) &&
            (!mailpage::extractTitles(page.text).empty() || mailpage::hasInboxControls(page.text)))
            return tr("This page: the classic inbox");
    } catch (const browser::BrowserError&) {
        // A page that does not answer is recognised by nothing.
    }
    return tr("No layout recognises this page");
}

void PageSiteCommands::editWebmailAddress()
{
    // The page is examined before the dialog opens, so the text describes the page as it was then.
    // No value back means there is nothing to store, and the settings are left alone.
    const std::optional<QString> address =
        addressDialog_->ask(QString::fromStdString(keptWebmailStartPage(window_.settings())), recognisedPageText());
    if (!address)
        return;
    try {
        setWebmailStartPage(window_.settings(), address->toStdString());
    } catch (const IoError& error) {
        showErrorBox(&window_, QString::fromStdString(error.what()));
    }
}

void PageSiteCommands::savePage()
{
    // The text is taken before the dialog opens. What is saved is therefore the page shown when
    // the command was given, even if the browser moves on while the user picks a name, and a page
    // that cannot be read brings up no file dialog.
    std::string text;
    try {
        text = pages_.documentText();
    } catch (const browser::BrowserError& error) {
        showErrorBox(&window_, QString::fromStdString(error.what()));
        return;
    }
    // The dialog is kept between uses, so the suggested name is set each time; otherwise the name
    // chosen last would still be there.
    saveDialog_->selectFile(QString::fromLatin1(kSavedPageName));
    if (saveDialog_->exec() != QDialog::Accepted || saveDialog_->selectedFiles().isEmpty())
        return;
    // Turns Qt's UTF-16 name into the bytes the file system uses, since the writing function takes
    // a plain byte path.
    const std::string path = QFile::encodeName(saveDialog_->selectedFiles().constFirst()).toStdString();
    try {
        replaceFileAtomically(path, text);
    } catch (const IoError& error) {
        showErrorBox(&window_, QString::fromStdString(error.what()));
    }
}

} // namespace quellix::ui
