// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/check_loop.h"
#include "mail/account_state.h"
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
//
// An account that signs in with OAuth 2.0 logs in with the access token kept in
// AccountPasswords; one that expires is renewed first, on the account's thread, and the new
// tokens are kept before any session uses them (a provider may rotate the refresh token and
// revoke the old one). A login the server refuses renews the tokens once and tries once more;
// when that fails too, or the provider refuses the renewal, the account needs signing in
// again: told once, and left out of the checks until the user signs in, which "Run" (or the
// loop's start) offers as it asks for a missing password. The sign-in runs on the account's
// thread, the window going on meanwhile. Tokens go only where the sign-in that gave them was
// for: once the account names another token endpoint, client id, server or user, it needs
// signing in again.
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

    // The user signs in to the stored OAuth 2.0 account with this id now, without being
    // asked first (the accounts dialog's "Sign in…"); signInEnded() tells how it went. False
    // when no such account is checked, or a sign-in for it is under way.
    bool signIn(const std::string& accountId);
    // Gives up the sign-in under way for the account (the dialog's "Cancel sign-in"): its
    // wait ends at once, and signInEnded() comes with false. Nothing for an account with none.
    void cancelSignIn(const std::string& accountId);

    // How the account's checks have gone in this run; none for an id not checked.
    std::optional<AccountState> state(const std::string& accountId) const;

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
    // The sign-in for the account ended: `signedIn` when its tokens are kept.
    void signInEnded(const std::string& accountId, bool signedIn);
    // What state() says of the account changed.
    void stateChanged(const std::string& accountId);

private:
    enum class PassKind { Loop, Run };
    struct Account;

    void refreshAccounts();
    Account* find(const std::string& id);
    // The account whose running pass is `passId`; none when the account is gone or the
    // report is of a pass it no longer runs.
    Account* runningPass(const std::string& id, std::uint64_t passId);
    // The account whose sign-in under way is `requestId`.
    Account* signingIn(const std::string& id, std::uint64_t requestId);
    std::vector<std::string> accountIds() const;
    // Each account's password, asked for where none is kept unless its prompt was cancelled.
    void askMissingPasswords();
    std::optional<text::SecretText> keptPassword(Account& account);
    std::optional<signin::Tokens> keptTokens(Account& account);
    // Whether the account can be checked without asking the user: its password kept, or its
    // tokens and a sign-in that still works.
    bool readyToCheck(Account& account);
    // Keeps tokens that came for the account, for this run at least.
    void keepTokens(Account& account, const signin::Tokens& tokens);
    // The same for the tokens of a sign-in, with what they were given for.
    void keepSignedInTokens(Account& account, const signin::Tokens& tokens);
    void requestPass(Account& account, PassKind kind);
    // The running pass's fetch, logged in with `credential`.
    void startFetch(Account& account, text::SecretText credential);
    // The running pass renews the tokens first.
    void startRenewal(Account& account, const text::SecretText& refreshToken);
    // Starts the sign-in on the account's thread; `then`: the pass that follows it.
    void startSignIn(Account& account, std::optional<PassKind> then);
    void postSignIn(Account& account);
    void onTokensGiven(const std::string& id, const GivenTokens& given);
    void onTokensRefused(const std::string& id, const TokenFailure& failure);
    // The account's sign-in no longer works: told unless it was told already, and the checks
    // leave the account alone until the user signs in.
    void needSignIn(Account& account, const std::string& why);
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
    void noteFailure(Account& account, const AccountTrouble& trouble);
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
