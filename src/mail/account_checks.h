// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/check_loop.h"
#include "mail/account_test_outcome.h"
#include "mail/account_trouble.h"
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

class AccountCheckHost;
class AccountPasswords;
class AccountQuestions;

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
// failing account is tried again after waits that double, and told once through the host; a
// missing password is asked once, by "Run" or at the loop's start, through the questions.
class AccountChecks : public QObject {
    Q_OBJECT

public:
    // `millisecondsPerMinute`: how long one minute of the waits lasts; tests shorten it.
    AccountChecks(AccountCheckHost& host, AccountQuestions& questions, AccountPasswords& passwords,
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

    // "Test" of the stored account with this id, with `options` (the form's, which may differ
    // from what is stored): on the thread its checks use, after the pass it has in hand, so
    // that the test never breaks a pass off. Returns the id tested() comes with; none when no
    // account of this id is stored (the caller tests on a thread of its own).
    std::optional<std::uint64_t> test(const std::string& accountId, imap::SessionOptions options);

signals:
    // A pass over the account with this id ended, whether it worked or not.
    void passEnded(const std::string& accountId);
    // A pass of the loop over an account worked, moving `spamMoved` messages to the Trash.
    void loopPassWorked(std::size_t spamMoved);
    // The test test() started ended.
    void tested(std::uint64_t testId, const quellix::mail::AccountTestOutcome& outcome);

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
    void onFetched(const std::string& id, const FetchedMessages& result);
    void onFinished(const std::string& id, const MovedSpam& result);
    void onFailed(const std::string& id, const PassFailure& failure);
    // Tells the account's trouble (once, as a failing account is told) and, while the loop
    // runs, tries the account again after the wait for its next try, which a loop pass asked
    // for meanwhile waits for too.
    void tellTrouble(Account& account, const AccountTrouble& trouble);
    void onMailboxChanged(const std::string& id);
    // Asks the user about an untrusted certificate seen by "Run"; true when it was accepted
    // and kept.
    bool certificateAccepted(Account& account, const PassFailure& failure);
    void endPass(Account& account);
    // Starts the test waiting for the account's pass, if any.
    void startWaitingTest(Account& account);
    void endTest(Account& account, const AccountTestOutcome& outcome);

    AccountCheckHost& host_;
    AccountQuestions& questions_;
    AccountPasswords& passwords_;
    int millisecondsPerMinute_;
    std::map<std::string, std::unique_ptr<Account>> accounts_; // by id
    bool loopOn_ = false;
    int loopMinutes_ = 1;
    // Passes and tests share the ids, so that a worker's report is never taken for another's.
    std::uint64_t lastPassId_ = 0;
};

} // namespace quellix::mail
