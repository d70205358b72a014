// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_account_host.h"

#include "browser/operation_gate.h"
#include "platform/desktop_services.h"
#include "ui/account_password_prompt.h"
#include "ui/certificate_acceptance.h"
#include "ui/harvest_pane_view.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/unknown_rows.h"

#include <QUrl>

#include <utility>

namespace quellix::ui {

// Carries what the account checks need to the main window and the user's answers back. Plain
// requests pass straight through to the window, and an account's state goes to troubleView_ under
// the account's id. The questions show a box while they hold the window's gate, and return what
// the user answered. The window and the desktop services are kept as references, so both must
// outlive this object.
WindowAccountHost::WindowAccountHost(MainWindow& window, DesktopServices& desktop)
    : window_(window), desktop_(desktop), troubleView_(window)
{
}

SettingsStore& WindowAccountHost::settings()
{
    return window_.settings();
}

const RuleLists& WindowAccountHost::currentRuleLists() const
{
    return window_.currentRuleLists();
}

const std::string& WindowAccountHost::programFolder() const
{
    return window_.programFolder();
}

const checking::Clock& WindowAccountHost::clock() const
{
    return window_.clock();
}

// When the work runs is up to the gate, the same one the questions below hold while their box is
// open.
void WindowAccountHost::deliver(std::function<void()> work)
{
    window_.gate().deliver(std::move(work));
}

void WindowAccountHost::appendUnknown(const std::vector<checking::UnknownMessage>& unknown)
{
    // The panes keep what the page or an earlier pass put there; a row they show already is
    // not added twice.
    window_.sendersPane().headerItem()->setText(0, HarvestPaneView::sendersCaption());
    // The panes' captions are read anew for each message, so a sender and title that come twice in
    // `unknown` match the row the first one added.
    for (const checking::UnknownMessage& message : unknown)
        appendUnknownRow(window_.sendersPane(), window_.titlesPane(), message.sender, message.title,
                         message.senderAddress);
}

void WindowAccountHost::showDayCounts()
{
    window_.showDayCounts();
}

void WindowAccountHost::reportProblem(const std::string& report)
{
    showErrorBox(&window_, QString::fromStdString(report));
}

void WindowAccountHost::accountFailing(const mail::MailAccount& account, const mail::AccountTrouble& trouble,
                                       bool tellNow)
{
    // The two kinds that the user can settle get a hint on what to press after the message; any
    // other kind shows the message alone.
    QString reason = QString::fromStdString(trouble.message);
    if (trouble.kind == mail::AccountTrouble::Kind::Certificate)
        reason = tr("%1 Press \"Run\" to see the certificate and accept it.").arg(reason);
    else if (trouble.kind == mail::AccountTrouble::Kind::SignIn)
        reason = tr("%1 Press \"Run\" to sign in again.").arg(reason);
    troubleView_.failing(account.id, account.address, reason, tellNow);
}

void WindowAccountHost::accountWorking(const mail::MailAccount& account, bool tellNow)
{
    troubleView_.working(account.id, account.address, tellNow);
}

// Only the id is needed here, and it must be the one that failing() or working() was given for
// this account.
void WindowAccountHost::accountGone(const std::string& accountId)
{
    troubleView_.forget(accountId);
}

std::optional<text::SecretText> WindowAccountHost::password(const mail::MailAccount& account)
{
    // A prompt is a box of its own: ticks and page loads wait until it closes.
    const browser::OperationGate::Hold hold(window_.gate());
    return askAccountPassword(&window_, account);
}

bool WindowAccountHost::acceptCertificate(const mail::MailAccount& account,
                                          const imap::UntrustedCertificate& certificate)
{
    // The hold is destroyed after the answer has been worked out, so it covers the whole time the
    // box is open, and it ends too if the box throws.
    const browser::OperationGate::Hold hold(window_.gate());
    return askToAcceptCertificate(&window_, account, certificate);
}

// Asks for consent only: a yes opens nothing by itself, the address comes in a separate call to
// openSignInAddress().
bool WindowAccountHost::signInNow(const mail::MailAccount& account)
{
    const browser::OperationGate::Hold hold(window_.gate());
    return askYesNo(&window_, tr("Mail account %1 needs you to sign in with its provider. Sign in now in your "
                                 "browser?")
                                  .arg(AccountTroubleView::accountName(account.address)));
}

// No box is shown, so the gate is not held, and the account plays no part: the address alone goes
// to the browser.
void WindowAccountHost::openSignInAddress(const mail::MailAccount&, const std::string& address)
{
    desktop_.openUrl(QUrl(QString::fromStdString(address)));
}

} // namespace quellix::ui
