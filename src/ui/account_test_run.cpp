// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/account_test_run.h"

#include "mail/account_thread.h"

#include <utility>

namespace quellix::ui {

AccountTestRun::AccountTestRun(QObject* parent) : QObject(parent) {}

AccountTestRun::~AccountTestRun()
{
    cancel();
}

void AccountTestRun::start(imap::SessionOptions options)
{
    if (running_)
        return;
    if (!thread_) {
        thread_ = std::make_unique<mail::AccountThread>();
        mail::AccountWorker& worker = thread_->worker();
        connect(&worker, &mail::AccountWorker::described, this,
                [this](std::uint64_t testId, const std::string& description) { end(testId, {description, {}, {}, {}}); });
        connect(&worker, &mail::AccountWorker::failed, this, [this](const mail::PassFailure& failure) {
            end(failure.passId, {{}, failure.failure, failure.message, failure.fingerprint});
        });
    }
    running_ = true;
    thread_->post([worker = &thread_->worker(), testId = ++lastTestId_, options = std::move(options)] {
        worker->describe(testId, options);
    });
}

void AccountTestRun::end(std::uint64_t testId, const AccountTestOutcome& outcome)
{
    // A report of a test that was broken off, delivered after it, is of no one's interest.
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
    // The thread's end waits for the connection no longer than the break takes; a thread
    // that still does not end is left to end on its own (see AccountThread).
    thread_->breakOff();
    thread_.reset();
}

} // namespace quellix::ui
