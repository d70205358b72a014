// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/check_loop.h"
#include "mail/account_worker.h"
#include "text/secret_text.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quellix::mail {
class AccountPasswords;
}

namespace quellix::ui {

class AccountTroubleView;
class MainWindow;

// The checks of the user's mail accounts, beside the check of the page. "Run" judges each
// account's whole mailbox as it judges a page; the loop judges, in each account, the messages
// that arrived since its last pass, at each of its ticks and, where the server has IDLE, as
// soon as new mail comes.
//
// The network work of each account runs on a thread of its own; judging, the log, the day
// counters, the panes and the settings stay on the window's thread, in this order: the
// decisions are logged in one write, the unknown messages added to the panes, the spam moved
// to the Trash, the moved spam counted, and the account's progress kept. A pass over an
// account never starts while its last one runs (one asked for meanwhile follows it). A
// failing account is tried again after waits that double, and told once in the status bar
// and the tray; a missing password is asked once, by "Run" or at the loop's start.
class AccountChecks : public QObject {
    Q_OBJECT

public:
    // `millisecondsPerMinute`: how long one minute of the waits lasts; tests shorten it.
    AccountChecks(MainWindow& window, mail::AccountPasswords& passwords,
                  int millisecondsPerMinute = checking::kMillisecondsPerMinute);
    // Ends every account's thread: a pass in hand is broken off, and the window never hangs
    // on a server.
    ~AccountChecks() override;

    // Whether the user keeps any mail account.
    bool anyAccount() const;

    // "Run": a pass over the whole mailbox of each account, judged as "Run" judges a page.
    // A missing password is asked now, also of an account whose prompt was cancelled before.
    void run();
    // The loop starts, `minutes` between its ticks: missing passwords are asked now, and the
    // accounts wait in IDLE between passes. The first pass comes with the first tick.
    void startLoop(int minutes);
    // A tick of the loop: a pass over what arrived in each account since its last, judged as
    // a page load is judged. Accounts the loop waits to try again are left for later.
    void loopTick();
    // The loop stops: no new pass starts, and no account waits in IDLE any more.
    void stopLoop();

    // Whether a pass over any account runs or waits to follow one.
    bool passesInHand() const;

signals:
    // A pass over the account with this id ended, whether it worked or not.
    void passEnded(const std::string& accountId);
    // A pass of the loop over an account worked, moving `spamMoved` messages to the Trash.
    void loopPassWorked(std::size_t spamMoved);

private:
    enum class PassKind { Loop, Run };
    struct Account;

    void refreshAccounts();
    Account* find(const std::string& id);
    // The account whose running pass is `passId`; none when the account is gone or the
    // report is of a pass it no longer runs.
    Account* runningPass(const std::string& id, std::uint64_t passId);
    std::vector<std::string> accountIds() const;
    // Each account's password, asked for where none is kept unless its prompt was cancelled.
    void askMissingPasswords();
    std::optional<text::SecretText> keptPassword(Account& account);
    void requestPass(Account& account, PassKind kind);
    void onFetched(const std::string& id, const mail::FetchedMessages& result);
    void onFinished(const std::string& id, const mail::MovedSpam& result);
    void onFailed(const std::string& id, const mail::PassFailure& failure);
    // Tells the account's trouble (once, as a failing account is told) and, while the loop
    // runs, tries the account again after the wait for its next try, which a loop pass asked
    // for meanwhile waits for too.
    void tellTrouble(Account& account, const QString& reason);
    void onMailboxChanged(const std::string& id);
    // Asks the user about an untrusted certificate seen by "Run"; true when it was accepted
    // and kept.
    bool certificateAccepted(Account& account, const mail::PassFailure& failure);
    void appendUnknown(const std::vector<checking::UnknownMessage>& unknown);
    void endPass(Account& account);

    MainWindow& window_;
    mail::AccountPasswords& passwords_;
    int millisecondsPerMinute_;
    std::unique_ptr<AccountTroubleView> troubleView_;
    std::map<std::string, std::unique_ptr<Account>> accounts_; // by id
    bool loopOn_ = false;
    int loopMinutes_ = 1;
    std::uint64_t lastPassId_ = 0;
};

} // namespace quellix::ui
