// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/account_check_host.h"
#include "mail/account_questions.h"
#include "ui/account_trouble_view.h"

#include <QCoreApplication>

namespace quellix {
class DesktopServices;
}

namespace quellix::ui {

class MainWindow;

// The main window's side of the account checks: its settings, lists, log, panes and day
// counts, its trouble icon and tray for failing accounts, and its boxes for what only the
// user can answer. A box holds the window's other work (ticks, page loads) until it closes.
// A sign-in's address goes to the desktop's browser.
class WindowAccountHost final : public mail::AccountCheckHost, public mail::AccountQuestions {
    Q_DECLARE_TR_FUNCTIONS(WindowAccountHost)

public:
    WindowAccountHost(MainWindow& window, DesktopServices& desktop);

    SettingsStore& settings() override;
    const RuleLists& currentRuleLists() const override;
    const std::string& programFolder() const override;
    const checking::Clock& clock() const override;
    void deliver(std::function<void()> work) override;
    void appendUnknown(const std::vector<checking::UnknownMessage>& unknown) override;
    void showDayCounts() override;
    void reportProblem(const std::string& report) override;
    void accountFailing(const mail::MailAccount& account, const mail::AccountTrouble& trouble, bool tellNow) override;
    void accountWorking(const mail::MailAccount& account, bool tellNow) override;
    void accountGone(const std::string& accountId) override;

    std::optional<text::SecretText> password(const mail::MailAccount& account) override;
    bool acceptCertificate(const mail::MailAccount& account, const imap::UntrustedCertificate& certificate) override;
    bool signInNow(const mail::MailAccount& account) override;
    void openSignInAddress(const mail::MailAccount& account, const std::string& address) override;

private:
    MainWindow& window_;
    DesktopServices& desktop_;
    AccountTroubleView troubleView_;
};

} // namespace quellix::ui
