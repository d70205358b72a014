// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/account_test_run.h"

#include <QThread>

#include <exception>

namespace quellix::ui {
namespace {

// Makes one connection attempt on a worker thread and hands its outcome back by signal. start()
// copies the options into the thread, which writes outcome_; the finished handler then runs on the
// object's own thread and emits it.
AccountTestOutcome connectAndDescribe(const imap::SessionOptions& options)
{
    AccountTestOutcome outcome;
    try {
        imap::ImapSession session(options);
        outcome.description = session.describe();
    } catch (const imap::UntrustedCertificate& error) {
        outcome = {{}, error.failure(), error.what(), error.fingerprint()};
    } catch (const imap::ImapError& error) {
        outcome = {{}, error.failure(), error.what(), {}};
    } catch (const std::exception& error) {
        outcome = {{}, imap::ImapFailure::Lost, error.what(), {}};
    }
    return outcome;
}

} // namespace

AccountTestRun::AccountTestRun(QObject* parent) : QObject(parent) {}

AccountTestRun::~AccountTestRun()
{
    if (thread_ != nullptr) {
        // The thread writes outcome_, so it has to end before the object goes.
        thread_->wait();
        delete thread_;
    }
}

void AccountTestRun::start(const imap::SessionOptions& options)
{
    if (thread_ != nullptr)
        return;
    thread_ = QThread::create([this, options] { outcome_ = connectAndDescribe(options); });
    connect(thread_, &QThread::finished, this, [this] {
        thread_->deleteLater();
        // Cleared before the signal, so that a receiver can call start() again from its slot.
        thread_ = nullptr;
        emit finished(outcome_);
    });
    thread_->start();
}

} // namespace quellix::ui
