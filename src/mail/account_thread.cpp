// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/account_thread.h"

#include <QThread>

#include <chrono>

namespace quellix::mail {
namespace {

// How long a pass in hand may go on at exit before its network call is broken off.
constexpr std::chrono::seconds kGraceAtEnd{2};
// How long the thread then has to end.
constexpr std::chrono::seconds kEndAfterBreak{3};

} // namespace

AccountThread::AccountThread()
    : breaker_(std::make_shared<ConnectionBreaker>()), thread_(new QThread), worker_(new AccountWorker(breaker_))
{
    thread_->setObjectName(QStringLiteral("Mail account"));
    worker_->moveToThread(thread_);
    thread_->start();
}

void AccountThread::end()
{
    if (ending_)
        return;
    ending_ = true;
    graceEnds_ = QDeadlineTimer(kGraceAtEnd);
    // The worker goes on its own thread, after the calls posted before, and its thread ends.
    QMetaObject::invokeMethod(
        worker_,
        [worker = worker_] {
            delete worker;
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
}

AccountThread::~AccountThread()
{
    end();
    bool ended = thread_->wait(graceEnds_);
    if (!ended) {
        breaker_->breakOff();
        ended = thread_->wait(QDeadlineTimer(kEndAfterBreak));
    }
    if (ended) {
        delete thread_;
        return;
    }
    // A QThread destroyed while it runs ends the program; this one is freed once it ends, if
    // the window's thread still turns its event loop then.
    QObject::connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
}

} // namespace quellix::mail
