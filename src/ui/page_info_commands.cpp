// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/page_info_commands.h"

#include "browser/web_browser.h"
#include "checking/classification.h"
#include "mailpage/contacts_listing.h"
#include "mailpage/page_address.h"
#include "mailpage/page_scanners.h"
#include "mailpage/shown_titles.h"
#include "ui/harvest_pane_view.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"

#include <QToolButton>

#include <string>
#include <vector>

namespace quellix::ui {
namespace {

// Fills the window's sender and title panes from the text of the page in the browser, once for
// everything found and once for only what the rules do not match. Both commands first test the
// page's address, then pass the page text to the mailpage scanners and put the results in the
// panes through this helper, which replaces the old rows. Contacts pages take the same path for
// both, through listContacts(). A BrowserError thrown on the way ends the command and is shown in
// the error box.
void fill(HarvestPaneView& pane, const std::vector<std::string>& captions)
{
    pane.clear();
    for (const std::string& caption : captions)
        pane.appendCaption(caption);
}

} // namespace

PageInfoCommands::PageInfoCommands(MainWindow& window, QObject* parent) : QObject(parent), window_(window)
{
    connect(window_.actions().getInfo, &QAction::triggered, this, &PageInfoCommands::getInfo);
    connect(window_.actions().unknownOnly, &QAction::triggered, this, &PageInfoCommands::showUnknownOnly);
}

// Has no handler of its own: a BrowserError raised while asking for the address passes to the
// calling command's catch.
bool PageInfoCommands::isInboxPage()
{
    return mailpage::isInboxAddress(window_.browser().documentUrl());
}

bool PageInfoCommands::isContactsPage()
{
    return mailpage::isContactsAddress(window_.browser().documentUrl());
}

// Both panes are emptied and the caption is changed before the page is read, so if reading throws,
// no rows of an earlier page stay under the contacts caption. The titles pane stays empty, as only
// names are listed here. Call it inside a try block that catches BrowserError.
void PageInfoCommands::listContacts()
{
    HarvestPaneView& senders = window_.sendersPane();
    senders.clear();
    window_.titlesPane().clear();
    senders.headerItem()->setText(0, HarvestPaneView::contactsCaption());
    const std::string page = window_.browser().documentText();
    const RuleLists& lists = window_.currentRuleLists();
    fill(senders, mailpage::unknownContactNames(page, lists.friends, lists.notFriends));
}

void PageInfoCommands::getInfo()
{
    try {
        if (isInboxPage()) {
            window_.titlesPane().clear();
            const std::string page = window_.browser().documentText();
            // The senders column keeps its caption, even one left by a contacts listing.
            fill(window_.sendersPane(), mailpage::extractSenders(page));
            fill(window_.titlesPane(), mailpage::extractShownTitles(page));
        }
        if (isContactsPage())
            listContacts();
        // The address is asked for again here, not remembered from the tests above, so the notice
        // depends on where the browser is at this moment.
        if (!isInboxPage() && !isContactsPage())
            showNotice(&window_, tr("You need to be in ether the Yahoo classics inbox or the contacts page !"));
    } catch (const browser::BrowserError& error) {
        showErrorBox(&window_, QString::fromStdString(error.what()));
    }
}

void PageInfoCommands::showUnknownOnly()
{
    try {
        // Read before anything in the window changes: if this throws, the panes and the day counts
        // stay as they were.
        const std::string page = window_.browser().documentText();
        window_.showDayCounts();
        if (isInboxPage()) {
            HarvestPaneView& senderPane = window_.sendersPane();
            senderPane.headerItem()->setText(0, HarvestPaneView::sendersCaption());
            const std::vector<std::string> titles = mailpage::extractTitles(page);
            const std::vector<std::string> senders = mailpage::extractSenders(page);
            // Made once from the lists as they are now and used for every message in the loop.
            const checking::RuleMatcher rules(window_.currentRuleLists());
            std::vector<std::string> unknownSenders;
            std::vector<std::string> unknownTitles;
            // Titles set the number of messages, and senders are matched to them by position. With
            // 3 titles and 2 senders, the message at n = 2 is tested with an empty sender; with
            // more senders than titles, the extra ones are not looked at.
            for (std::size_t n = 0; n < titles.size(); ++n) {
                // A page with fewer sender cells than titles gives the later titles no
                // sender, as a check of the page does.
                const std::string sender = n < senders.size() ? senders[n] : std::string();
                // The two vectors must grow together, or the rows of the panes would no longer
                // match. If a rule matches only the second of three messages, rows 0 and 1 hold
                // messages 0 and 2.
                if (!rules.matchesAny(titles[n], sender)) {
                    unknownSenders.push_back(sender);
                    unknownTitles.push_back(titles[n]);
                }
            }
            // Row j of both panes is the same message.
            fill(senderPane, unknownSenders);
            fill(window_.titlesPane(), unknownTitles);
        }
        if (isContactsPage())
            listContacts();
        if (!isInboxPage() && !isContactsPage())
            showNotice(&window_, tr("You need to be in either the yahoo classic inbox or the contacts page !"));
        // Not reached when an error was thrown above; the counts then stay as the first call left
        // them.
        window_.showDayCounts();
    } catch (const browser::BrowserError& error) {
        showErrorBox(&window_, QString::fromStdString(error.what()));
    }
}

} // namespace quellix::ui
