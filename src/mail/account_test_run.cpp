// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/account_test_run.h"

#include "mail/account_checks.h"
#include "mail/account_thread.h"

#include <utility>

namespace quellix::mail {

AccountTestRun::AccountTestRun(AccountChecks* checks, QObject* parent) : QObject(parent), checks_(checks)
{
    if (checks_ != nullptr)
        connect(checks_, &AccountChecks::tested, this, [this](std::uint64_t testId, const AccountTestOutcome& outcome) {
            if (onChecksThread_)
                end(testId, outcome);
        });
}

AccountTestRun::~AccountTestRun()
{
    cancel();
}

void AccountTestRun::start(imap::SessionOptions options, const std::string& accountId)
{
    if (running_)
        return;
    if (checks_ != nullptr && !accountId.empty()) {
        if (const std::optional<std::uint64_t> testId = checks_->test(accountId, options)) {
            running_ = true;
            onChecksThread_ = true;
            lastTestId_ = *testId;
            return;
        }
    }
    if (!thread_) {
        thread_ = std::make_unique<AccountThread>();
        AccountWorker& worker = thread_->worker();
        connect(&worker, &AccountWorker::described, this,
                [this](std::uint64_t testId, const imap::MailboxDescription& description) {
                    if (!onChecksThread_)
                        end(testId, {description, {}, {}, {}, {}});
                });
        connect(&worker, &AccountWorker::testFaulted, this, [this](std::uint64_t testId, const std::string& fault) {
            if (!onChecksThread_)
                end(testId, {{}, {}, {}, {}, fault});
        });
        connect(&worker, &AccountWorker::failed, this, [this](const PassFailure& failure) {
            if (!onChecksThread_)
                end(failure.passId, {{}, failure.failure, failure.message, failure.fingerprint, {}});
        });
    }
    running_ = true;
    onChecksThread_ = false;
    thread_->post([worker = &thread_->worker(), testId = lastTestId_ = ++lastOwnTestId_, options = std::move(options)] {
        worker->describe(testId, options);
    });
}

void AccountTestRun::end(std::uint64_t testId, const AccountTestOutcome& outcome)
{
    // A report of a test that was given up, delivered after it, is of no one's interest.
    if (!running_ || testId != lastTestId_)
        return;
    running_ = false;
    emit finished(outcome);
}

void AccountTestRun::cancel()
{
    if (!running_)
        return;
    running_ = false;
    if (onChecksThread_)
        return; // the account's thread is its checks': it is not broken off for a test
    // The thread's end waits for the connection no longer than the break takes; a thread
    // that still does not end is left to end on its own (see AccountThread).
    thread_->breakOff();
    thread_.reset();
}

} // namespace quellix::mail
