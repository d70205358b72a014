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
    };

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
    for (auto& entry : accounts_)
        entry.second->thread.end();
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
        connect(&worker, &AccountWorker::fetched, this, [this, id](const FetchedMessages& result) {
            // Never in the middle of a check of the page: the log and the panes are the same.
            host_.deliver([self = QPointer(this), id, result] {
                if (self)
                    self->onFetched(id, result);
            });
        });
        connect(&worker, &AccountWorker::finished, this, [this, id](const MovedSpam& result) {
            host_.deliver([self = QPointer(this), id, result] {
                if (self)
                    self->onFinished(id, result);
            });
        });
        connect(&worker, &AccountWorker::failed, this, [this, id](const PassFailure& failure) {
            host_.deliver([self = QPointer(this), id, failure] {
                if (self)
                    self->onFailed(id, failure);
            });
        });
        connect(&worker, &AccountWorker::mailboxChanged, this, [this, id] { onMailboxChanged(id); });
        connect(&worker, &AccountWorker::described, this, [this, id](std::uint64_t testId, const std::string& description) {
            if (Account* tested = find(id); tested != nullptr && tested->runningTest == testId)
                endTest(*tested, {description, {}, {}, {}});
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

void AccountChecks::askMissingPasswords()
{
    for (const std::string& id : accountIds()) {
        Account* account = find(id);
        if (account == nullptr || account->leftOut || keptPassword(*account))
            continue;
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
    std::optional<text::SecretText> password = keptPassword(account);
    if (!password)
        return; // not asked at a tick: "Run" or the loop's next start asks
    imap::SessionOptions options = sessionOptions(account.account, std::move(*password));
    // "Run" judges the whole mailbox; the loop what arrived since its last pass.
    const AccountProgress since = kind == PassKind::Run
                                            ? AccountProgress{}
                                            : AccountStore(host_.settings())
                                                  .progress(account.account.id)
                                                  .value_or(AccountProgress{});
    account.running = Account::Pass{++lastPassId_, kind};
    account.thread.post([worker = &account.thread.worker(), passId = lastPassId_, options = std::move(options), since] {
        worker->fetch(passId, options, since);
    });
}

void AccountChecks::onFetched(const std::string& id, const FetchedMessages& result)
{
    Account* account = runningPass(id, result.passId);
    if (account == nullptr)
        return;
    const checking::MailboxJudgement judgement = checking::judgeMailboxMessages(
        result.messages, host_.currentRuleLists(), account->running->kind == PassKind::Loop);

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
    if (trouble.empty())
        host_.accountWorking(account->account, account->retry.passWorked());
    else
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
    if (loopOn_)
        account.retryTimer.start(static_cast<int>(std::min<std::int64_t>(
            retry.retryIn.count() * millisecondsPerMinute_, std::numeric_limits<int>::max())));
    // A loop pass asked for meanwhile waits for the retry; "Run" asked for meanwhile tries now.
    if (account.waiting == PassKind::Loop)
        account.waiting.reset();
}

bool AccountChecks::certificateAccepted(Account& account, const PassFailure& failure)
{
    if (!questions_.acceptCertificate(account.account, imap::UntrustedCertificate(failure.message, failure.fingerprint)))
        return false;
    account.account.acceptedFingerprint = failure.fingerprint;
    try {
        AccountStore(host_.settings()).update(account.account);
    } catch (const IoError& error) {
        // Accepted for this run all the same.
        host_.reportProblem(error.what());
    } catch (const std::out_of_range&) {
        // The account was removed while the box was open: nothing is left to check.
        return false;
    }
    return true;
}

void AccountChecks::onFailed(const std::string& id, const PassFailure& failure)
{
    if (Account* tested = find(id); tested != nullptr && tested->runningTest == failure.passId) {
        endTest(*tested, {{}, failure.failure, failure.message, failure.fingerprint});
        return;
    }
    Account* account = runningPass(id, failure.passId);
    if (account == nullptr)
        return;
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
    if (!account.waiting)
        return;
    const PassKind next = *account.waiting;
    account.waiting.reset();
    if (next == PassKind::Run || loopOn_)
        requestPass(account, next);
}

} // namespace quellix::mail
