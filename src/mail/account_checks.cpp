// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/account_checks.h"

#include "checking/account_retry.h"
#include "checking/check_pass.h"
#include "checking/day_counters.h"
#include "checking/spam_log.h"
#include "mail/account_check_host.h"
#include "mail/account_passwords.h"
#include "mail/account_questions.h"
#include "mail/account_store.h"
#include "mail/account_thread.h"
#include "mail/session_options.h"
#include "platform/io_error.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <utility>

namespace quellix::mail {

struct AccountChecks::Account {
    struct Pass {
        std::uint64_t id = 0;
        PassKind kind = PassKind::Loop;
        // Where the fetch starts from, read when the pass was asked for.
        AccountProgress since;
        // The tokens were renewed for this pass: a refused login is not retried.
        bool renewed = false;
    };

    // The sign-in under way blocks the account's thread: it ends first.
    ~Account()
    {
        if (signingIn)
            signingIn->cancel();
    }

    MailAccount account;
    AccountThread thread;
    std::optional<Pass> running;
    // A pass asked for while one ran; "Run" wins over the loop.
    std::optional<PassKind> waiting;
    // Where the running pass leaves the account once its spam is moved.
    std::optional<AccountProgress> judged;
    // What the running pass found wrong in the server's answers.
    std::string answerTrouble;
    checking::AccountRetry retry;
    // Runs while the loop waits to try the failing account again.
    QTimer retryTimer;
    // Its password prompt was cancelled: no check until "Run" asks again.
    bool leftOut = false;
    // A "Test" waiting for the running pass to end, and the one under way.
    struct Test {
        std::uint64_t id = 0;
        imap::SessionOptions options;
    };
    std::optional<Test> waitingTest;
    std::optional<std::uint64_t> runningTest;
    // The sign-in under way, its id, and the pass that follows it.
    std::shared_ptr<signin::SignInCancel> signingIn;
    std::uint64_t signInId = 0;
    std::optional<PassKind> afterSignIn;
    // What the sign-in under way is for (signInFor() of the account when it began).
    std::string signInFor;
    // The sign-in waits for the running pass to end, never holding its move up.
    bool signInWaits = false;
    // Its OAuth 2.0 sign-in no longer works: no pass until the user signs in again.
    bool signInNeeded = false;
    AccountState state;
};

AccountChecks::AccountChecks(AccountCheckHost& host, AccountQuestions& questions, AccountPasswords& passwords,
                             int millisecondsPerMinute)
    : host_(host), questions_(questions), passwords_(passwords), millisecondsPerMinute_(millisecondsPerMinute)
{
}

AccountChecks::~AccountChecks()
{
    // Every thread is asked to end first, so that their waits run side by side; each then
    // ends as its account goes. The signals of a worker that ends late reach nothing, since
    // they are delivered to this object.
    for (auto& entry : accounts_) {
        if (entry.second->signingIn)
            entry.second->signingIn->cancel();
        entry.second->thread.end();
    }
    accounts_.clear();
}

bool AccountChecks::anyAccount() const
{
    return !AccountStore(host_.settings()).accounts().empty();
}

bool AccountChecks::passesInHand() const
{
    return std::any_of(accounts_.begin(), accounts_.end(),
                       [](const auto& entry) { return entry.second->running || entry.second->waiting; });
}

AccountChecks::Account* AccountChecks::find(const std::string& id)
{
    const auto found = accounts_.find(id);
    return found == accounts_.end() ? nullptr : found->second.get();
}

AccountChecks::Account* AccountChecks::runningPass(const std::string& id, std::uint64_t passId)
{
    Account* account = find(id);
    return account != nullptr && account->running && account->running->id == passId ? account : nullptr;
}

std::vector<std::string> AccountChecks::accountIds() const
{
    std::vector<std::string> ids;
    for (const auto& entry : accounts_)
        ids.push_back(entry.first);
    return ids;
}

void AccountChecks::refreshAccounts()
{
    // The accounts dialog may have added, changed or removed accounts since the last look.
    const std::vector<MailAccount> stored = AccountStore(host_.settings()).accounts();
    for (auto it = accounts_.begin(); it != accounts_.end();) {
        const bool kept = std::any_of(stored.begin(), stored.end(),
                                      [&](const MailAccount& account) { return account.id == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        host_.accountGone(it->first);
        it = accounts_.erase(it);
    }
    for (const MailAccount& account : stored) {
        if (Account* known = find(account.id)) {
            // A changed address or certificate makes the worker connect anew at its next pass.
            known->account = account;
            continue;
        }
        auto added = std::make_unique<Account>();
        added->account = account;
        const std::string id = account.id;
        AccountWorker& worker = added->thread.worker();
        // The worker's reports reach the window's side through the host: never in the middle
        // of a check of the page, since the log and the panes are the same.
        const auto delivered = [this, id](auto handler) {
            return [this, id, handler](const auto& report) {
                host_.deliver([self = QPointer(this), id, report, handler] {
                    if (self)
                        (self.data()->*handler)(id, report);
                });
            };
        };
        connect(&worker, &AccountWorker::fetched, this, delivered(&AccountChecks::onFetched));
        connect(&worker, &AccountWorker::finished, this, delivered(&AccountChecks::onFinished));
        connect(&worker, &AccountWorker::failed, this, delivered(&AccountChecks::onFailed));
        connect(&worker, &AccountWorker::tokensGiven, this, delivered(&AccountChecks::onTokensGiven));
        connect(&worker, &AccountWorker::tokensRefused, this, delivered(&AccountChecks::onTokensRefused));
        connect(&worker, &AccountWorker::mailboxChanged, this, [this, id] { onMailboxChanged(id); });
        connect(&worker, &AccountWorker::signInAddress, this,
                [this, id](std::uint64_t requestId, const std::string& address) {
                    if (Account* signing = signingIn(id, requestId))
                        questions_.openSignInAddress(signing->account, address);
                });
        connect(&worker, &AccountWorker::described, this,
                [this, id](std::uint64_t testId, const imap::MailboxDescription& description) {
                    if (Account* tested = find(id); tested != nullptr && tested->runningTest == testId)
                        endTest(*tested, {description, {}, {}, {}, {}});
                });
        connect(&worker, &AccountWorker::testFaulted, this, [this, id](std::uint64_t testId, const std::string& fault) {
            if (Account* tested = find(id); tested != nullptr && tested->runningTest == testId)
                endTest(*tested, {{}, {}, {}, {}, fault});
        });
        added->retryTimer.setSingleShot(true);
        connect(&added->retryTimer, &QTimer::timeout, this, [this, id] {
            if (Account* retried = find(id); retried != nullptr && loopOn_)
                requestPass(*retried, PassKind::Loop);
        });
        if (loopOn_)
            added->thread.post([watched = &worker] { watched->watch(true); });
        accounts_.emplace(id, std::move(added));
    }
}

std::optional<text::SecretText> AccountChecks::keptPassword(Account& account)
{
    try {
        return passwords_.password(account.account.id);
    } catch (const PasswordStoreError&) {
        return std::nullopt; // as if none were kept: the user is asked
    }
}

std::optional<signin::Tokens> AccountChecks::keptTokens(Account& account)
{
    // Tokens given for another token endpoint, client id, server or user than the account
    // names now (it was changed since the sign-in) go nowhere: the user signs in again.
    if (AccountStore(host_.settings()).tokensFor(account.account.id) != signInFor(account.account))
        return std::nullopt;
    try {
        return passwords_.tokens(account.account.id);
    } catch (const PasswordStoreError&) {
        return std::nullopt; // as if none were kept: the user signs in
    }
}

bool AccountChecks::readyToCheck(Account& account)
{
    if (!account.account.oauth)
        return keptPassword(account).has_value();
    return !account.signInNeeded && keptTokens(account).has_value();
}

void AccountChecks::keepTokens(Account& account, const signin::Tokens& tokens)
{
    try {
        passwords_.setTokens(account.account.id, tokens);
    } catch (const PasswordStoreError&) {
        // Kept in memory for this run all the same.
    }
}

void AccountChecks::keepSignedInTokens(Account& account, const signin::Tokens& tokens)
{
    keepTokens(account, tokens);
    try {
        AccountStore(host_.settings()).saveTokensFor(account.account.id, account.signInFor);
    } catch (const IoError& error) {
        host_.reportProblem(error.what());
    }
}

void AccountChecks::askMissingPasswords()
{
    for (const std::string& id : accountIds()) {
        Account* account = find(id);
        if (account == nullptr || account->leftOut || account->signingIn || readyToCheck(*account))
            continue;
        if (account->account.oauth) {
            if (questions_.signInNow(account->account))
                startSignIn(*account, loopOn_ ? PassKind::Loop : PassKind::Run);
            else
                account->leftOut = true;
            continue;
        }
        const std::optional<text::SecretText> given = questions_.password(account->account);
        if (!given) {
            account->leftOut = true;
            continue;
        }
        try {
            passwords_.setPassword(id, given->view());
        } catch (const PasswordStoreError&) {
            // Kept in memory for this run all the same.
        }
    }
}

void AccountChecks::run()
{
    refreshAccounts();
    for (auto& entry : accounts_)
        entry.second->leftOut = false;
    askMissingPasswords();
    for (const std::string& id : accountIds()) {
        Account* account = find(id);
        if (account == nullptr || account->leftOut)
            continue;
        // The user asked now: the wait for the next try does not hold "Run" up.
        account->retryTimer.stop();
        requestPass(*account, PassKind::Run);
    }
}

void AccountChecks::startLoop(int minutes)
{
    loopOn_ = true;
    loopMinutes_ = std::max(1, minutes);
    refreshAccounts();
    askMissingPasswords();
    for (auto& entry : accounts_) {
        entry.second->retryTimer.stop();
        entry.second->thread.post([worker = &entry.second->thread.worker()] { worker->watch(true); });
    }
}

void AccountChecks::loopTick()
{
    if (!loopOn_)
        return;
    refreshAccounts();
    for (const std::string& id : accountIds()) {
        Account* account = find(id);
        if (account != nullptr && !account->leftOut && !account->retryTimer.isActive())
            requestPass(*account, PassKind::Loop);
    }
}

void AccountChecks::stopLoop()
{
    loopOn_ = false;
    for (auto& entry : accounts_) {
        Account& account = *entry.second;
        account.retryTimer.stop();
        if (account.waiting == PassKind::Loop)
            account.waiting.reset();
        account.thread.post([worker = &account.thread.worker()] { worker->watch(false); });
    }
}

void AccountChecks::onMailboxChanged(const std::string& id)
{
    Account* account = find(id);
    if (account != nullptr && loopOn_ && !account->leftOut && !account->retryTimer.isActive())
        requestPass(*account, PassKind::Loop);
}

void AccountChecks::requestPass(Account& account, PassKind kind)
{
    if (account.running) {
        if (!account.waiting || kind == PassKind::Run)
            account.waiting = kind;
        return;
    }
    // Not asked at a tick: "Run" or the loop's next start asks for a missing password, or
    // offers the sign-in.
    if (account.signingIn || account.signInNeeded)
        return;
    std::optional<text::SecretText> password;
    std::optional<signin::Tokens> tokens;
    if (account.account.oauth)
        tokens = keptTokens(account);
    else
        password = keptPassword(account);
    if (!password && !tokens)
        return;
    // "Run" judges the whole mailbox; the loop what arrived since its last pass.
    const AccountProgress since =
        kind == PassKind::Run ? AccountProgress{}
                              : AccountStore(host_.settings()).progress(account.account.id).value_or(AccountProgress{});
    account.running = Account::Pass{++lastPassId_, kind, since, false};
    if (password)
        startFetch(account, std::move(*password));
    else if (signin::needsRenewal(*tokens, std::chrono::system_clock::now()))
        startRenewal(account, tokens->refreshToken);
    else
        startFetch(account, std::move(tokens->accessToken));
}

void AccountChecks::startFetch(Account& account, text::SecretText credential)
{
    account.thread.post([worker = &account.thread.worker(), passId = account.running->id,
                         options = sessionOptions(account.account, std::move(credential)),
                         since = account.running->since] { worker->fetch(passId, options, since); });
}

void AccountChecks::startRenewal(Account& account, const text::SecretText& refreshToken)
{
    if (refreshToken.empty()) {
        // The provider gave no refresh token: only the user can get a new access token.
        account.running.reset();
        needSignIn(account, "The sign-in has expired.");
        endPass(account);
        emit passEnded(account.account.id);
        return;
    }
    account.running->renewed = true;
    account.thread.post([worker = &account.thread.worker(), requestId = account.running->id,
                         settings = *account.account.oauth,
                         refreshToken] { worker->renew(requestId, settings, refreshToken); });
}

bool AccountChecks::signIn(const std::string& accountId)
{
    refreshAccounts();
    Account* account = find(accountId);
    if (account == nullptr || !account->account.oauth || account->signingIn)
        return false;
    startSignIn(*account, loopOn_ ? std::optional(PassKind::Loop) : std::nullopt);
    return true;
}

void AccountChecks::cancelSignIn(const std::string& accountId)
{
    if (Account* account = find(accountId); account != nullptr && account->signingIn)
        account->signingIn->cancel();
}

void AccountChecks::startSignIn(Account& account, std::optional<PassKind> then)
{
    account.signingIn = std::make_shared<signin::SignInCancel>();
    account.signInId = ++lastPassId_;
    account.afterSignIn = then;
    account.signInWaits = account.running.has_value();
    if (!account.signInWaits)
        postSignIn(account);
}

void AccountChecks::postSignIn(Account& account)
{
    account.signInFor = signInFor(account.account);
    signin::SignInRequest request{*account.account.oauth, account.account.address.user};
    account.thread.post([worker = &account.thread.worker(), requestId = account.signInId, request = std::move(request),
                         cancel = std::shared_ptr<const signin::SignInCancel>(account.signingIn)] {
        worker->signIn(requestId, request, cancel);
    });
}

AccountChecks::Account* AccountChecks::signingIn(const std::string& id, std::uint64_t requestId)
{
    Account* account = find(id);
    return account != nullptr && account->signingIn && account->signInId == requestId ? account : nullptr;
}

void AccountChecks::onTokensGiven(const std::string& id, const GivenTokens& given)
{
    if (Account* account = signingIn(id, given.requestId)) {
        account->signingIn.reset();
        keepSignedInTokens(*account, given.tokens);
        account->signInNeeded = false;
        account->leftOut = false;
        account->state.needsSignIn = false;
        emit stateChanged(id);
        emit signInEnded(id, true);
        if (account->afterSignIn && (*account->afterSignIn == PassKind::Run || loopOn_))
            requestPass(*account, *account->afterSignIn);
        return;
    }
    Account* account = runningPass(id, given.requestId);
    if (account == nullptr)
        return;
    // Kept before any session uses the access token: a rotated refresh token replaces the
    // one the provider no longer takes.
    keepTokens(*account, given.tokens);
    startFetch(*account, given.tokens.accessToken);
}

void AccountChecks::onTokensRefused(const std::string& id, const TokenFailure& failure)
{
    if (Account* account = signingIn(id, failure.requestId)) {
        account->signingIn.reset();
        emit signInEnded(id, false);
        // Cancelled by the user, or by the program's exit: nothing to tell.
        if (failure.kind != signin::OAuthError::Kind::Cancelled)
            needSignIn(*account, failure.message);
        return;
    }
    Account* account = runningPass(id, failure.requestId);
    if (account == nullptr)
        return;
    account->running.reset();
    // A provider that cannot be reached now is tried again as a server would be; one that
    // refused the renewal wants the user.
    if (failure.kind == signin::OAuthError::Kind::Refused)
        needSignIn(*account, failure.message);
    else
        tellTrouble(*account, {AccountTrouble::Kind::Failed, failure.message});
    endPass(*account);
    emit passEnded(id);
}

void AccountChecks::needSignIn(Account& account, const std::string& why)
{
    const bool told = account.signInNeeded;
    account.signInNeeded = true;
    account.retryTimer.stop();
    // Counted as a failure, so that the account's recovery is told once it works again; told
    // now unless its sign-in was told already, also when it failed otherwise before.
    const bool firstFailure = account.retry.passFailed(std::chrono::minutes(loopMinutes_)).tellNow;
    const AccountTrouble trouble{AccountTrouble::Kind::SignIn, why};
    host_.accountFailing(account.account, trouble, firstFailure || !told);
    account.state.needsSignIn = true;
    noteFailure(account, trouble);
    if (account.waiting == PassKind::Loop)
        account.waiting.reset();
}

void AccountChecks::noteFailure(Account& account, const AccountTrouble& trouble)
{
    const auto now = host_.clock()();
    account.state.lastCheck = now;
    account.state.failingSince = account.state.failingSince.value_or(now);
    account.state.trouble = trouble;
    emit stateChanged(account.account.id);
}

std::optional<AccountState> AccountChecks::state(const std::string& accountId) const
{
    const auto found = accounts_.find(accountId);
    if (found == accounts_.end())
        return std::nullopt;
    return found->second->state;
}

void AccountChecks::onFetched(const std::string& id, const FetchedMessages& result)
{
    Account* account = runningPass(id, result.passId);
    if (account == nullptr)
        return;
    // A loop's pass judges as the check of a page load does, a pass of "Run" as "Run" does.
    const checking::PartialMatch partialMatch = account->running->kind == PassKind::Loop
                                                    ? checking::PartialMatch::EndsStage
                                                    : checking::PartialMatch::GivesWayToLater;
    const checking::MailboxJudgement judgement = checking::judgeMailboxMessages(result.messages,
                                                                                host_.currentRuleLists(), partialMatch);

    // One write of the log for the pass, before anything is moved; a log that cannot be
    // written does not keep the spam in the mailbox.
    const checking::SpamLog log(host_.programFolder(), host_.clock());
    checking::CheckPassOutcome problems;
    if (!judgement.decisions.empty()) {
        try {
            log.writeAll(judgement.decisions);
        } catch (const IoError& error) {
            problems.logFailure = error.what();
        }
    }
    if (!judgement.unknown.empty())
        host_.appendUnknown(judgement.unknown);

    // The judged messages reach up to the highest UID fetched, or where the last pass left
    // off when nothing new came.
    const std::optional<AccountProgress> before = AccountStore(host_.settings()).progress(id);
    std::uint32_t highest = before && before->uidValidity == result.uidValidity ? before->lastJudgedUid : 0;
    for (const checking::MailboxMessage& message : result.messages)
        highest = std::max(highest, message.uid);
    account->judged = AccountProgress{result.uidValidity, highest};
    account->state.judged += result.messages.size();
    account->answerTrouble = result.answerTrouble;

    account->thread.post([worker = &account->thread.worker(), passId = result.passId, spam = judgement.spamUids] {
        worker->finish(passId, spam);
    });
    const std::string report = problems.problemReport(log.filePath());
    if (!report.empty())
        host_.reportProblem(report);
}

void AccountChecks::onFinished(const std::string& id, const MovedSpam& result)
{
    Account* account = runningPass(id, result.passId);
    if (account == nullptr)
        return;
    checking::CheckPassOutcome problems;
    // Counted once moved: spam still in the mailbox is never counted.
    if (result.movedCount > 0) {
        try {
            checking::DayCounters(host_.settings(), host_.clock()).countDeletedSpam(result.movedCount);
        } catch (const IoError& error) {
            problems.countFailure = error.what();
        }
        host_.showDayCounts();
    }
    std::string report = problems.problemReport({});
    std::string trouble = account->answerTrouble;
    if (!result.whyKept.empty())
        trouble += (trouble.empty() ? "" : " ") + result.whyKept;
    // Spam left in the mailbox is judged again by the next pass: the progress stays where the
    // last pass that moved all its spam left it.
    if (account->judged && result.whyKept.empty()) {
        try {
            AccountStore(host_.settings()).saveProgress(id, *account->judged);
        } catch (const IoError& error) {
            report += (report.empty() ? "" : "\n") + std::string(error.what());
        }
    }
    account->state.moved += result.movedCount;
    if (trouble.empty()) {
        host_.accountWorking(account->account, account->retry.passWorked());
        account->state.lastCheck = host_.clock()();
        account->state.failingSince.reset();
        account->state.trouble = {};
        emit stateChanged(id);
    } else
        tellTrouble(*account, {AccountTrouble::Kind::Failed, trouble});
    const bool loopPass = account->running->kind == PassKind::Loop;
    endPass(*account);
    if (loopPass)
        emit loopPassWorked(result.movedCount);
    emit passEnded(id);
    if (!report.empty())
        host_.reportProblem(report);
}

void AccountChecks::tellTrouble(Account& account, const AccountTrouble& trouble)
{
    const checking::AccountRetry::Failure retry = account.retry.passFailed(std::chrono::minutes(loopMinutes_));
    host_.accountFailing(account.account, trouble, retry.tellNow);
    noteFailure(account, trouble);
    if (loopOn_)
        account.retryTimer.start(static_cast<int>(std::min<std::int64_t>(retry.retryIn.count() * millisecondsPerMinute_,
                                                                         std::numeric_limits<int>::max())));
    // A loop pass asked for meanwhile waits for the retry; "Run" asked for meanwhile tries now.
    if (account.waiting == PassKind::Loop)
        account.waiting.reset();
}

bool AccountChecks::certificateAccepted(Account& account, const PassFailure& failure)
{
    if (!questions_.acceptCertificate(account.account,
                                      imap::UntrustedCertificate(failure.message, failure.fingerprint)))
        return false;
    account.account.acceptedFingerprint = failure.fingerprint;
    try {
        // Not stored: the account was removed while the box was open, nothing is left to check.
        return AccountStore(host_.settings()).update(account.account);
    } catch (const IoError& error) {
        // Accepted for this run all the same.
        host_.reportProblem(error.what());
    }
    return true;
}

void AccountChecks::onFailed(const std::string& id, const PassFailure& failure)
{
    if (Account* tested = find(id); tested != nullptr && tested->runningTest == failure.passId) {
        endTest(*tested, {{}, failure.failure, failure.message, failure.fingerprint, {}});
        return;
    }
    Account* account = runningPass(id, failure.passId);
    if (account == nullptr)
        return;
    if (failure.failure == imap::ImapFailure::Login && account->account.oauth) {
        // Whatever the server's code (some say UNAVAILABLE for a token they refuse): new
        // tokens once, and one more try with them.
        if (!account->running->renewed) {
            if (const std::optional<signin::Tokens> tokens = keptTokens(*account)) {
                startRenewal(*account, tokens->refreshToken);
                return;
            }
        }
        account->running.reset();
        needSignIn(*account, failure.message);
        endPass(*account);
        emit passEnded(id);
        return;
    }
    const PassKind kind = account->running->kind;
    account->running.reset();
    account->judged.reset();
    // Only "Run" opens a box about a certificate: the loop would open one at every tick.
    if (failure.failure == imap::ImapFailure::Certificate && kind == PassKind::Run && !failure.fingerprint.empty() &&
        certificateAccepted(*account, failure)) {
        requestPass(*account, PassKind::Run);
        emit passEnded(id);
        return;
    }
    tellTrouble(*account, {failure.failure == imap::ImapFailure::Certificate ? AccountTrouble::Kind::Certificate
                                                                             : AccountTrouble::Kind::Failed,
                           failure.message});
    endPass(*account);
    emit passEnded(id);
}

std::optional<std::uint64_t> AccountChecks::test(const std::string& accountId, imap::SessionOptions options)
{
    refreshAccounts();
    Account* account = find(accountId);
    if (account == nullptr)
        return std::nullopt;
    // A test asked for while another waits replaces it: the dialog waits for one outcome.
    account->waitingTest = Account::Test{++lastPassId_, std::move(options)};
    const std::uint64_t testId = lastPassId_;
    if (!account->running)
        startWaitingTest(*account);
    return testId;
}

void AccountChecks::startWaitingTest(Account& account)
{
    if (!account.waitingTest)
        return;
    Account::Test test = std::move(*account.waitingTest);
    account.waitingTest.reset();
    account.runningTest = test.id;
    // Posted after the calls in hand, so a pass asked for meanwhile follows the test; the
    // test leaves no session behind, and that pass connects with what is stored.
    account.thread.post([worker = &account.thread.worker(), test = std::move(test)] {
        worker->describe(test.id, test.options);
    });
}

void AccountChecks::endTest(Account& account, const AccountTestOutcome& outcome)
{
    const std::uint64_t testId = *account.runningTest;
    account.runningTest.reset();
    emit tested(testId, outcome);
}

void AccountChecks::endPass(Account& account)
{
    account.running.reset();
    account.judged.reset();
    account.answerTrouble.clear();
    startWaitingTest(account);
    if (account.signInWaits) {
        // A pass asked for meanwhile follows the sign-in, where "Run" asked for it.
        account.signInWaits = false;
        if (account.waiting == PassKind::Run)
            account.afterSignIn = PassKind::Run;
        account.waiting.reset();
        postSignIn(account);
        return;
    }
    if (!account.waiting)
        return;
    const PassKind next = *account.waiting;
    account.waiting.reset();
    if (next == PassKind::Run || loopOn_)
        requestPass(account, next);
}

} // namespace quellix::mail
