// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/termination_signals.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace quellix::app {
namespace {

constexpr std::array kSignals{SIGTERM, SIGHUP};

// Where the handler writes; only async-signal-safe calls happen in it.
volatile std::sig_atomic_t signalWriteEnd = -1;

void onSignal(int)
{
    // The interrupted code may be about to read errno, which a failing write would change.
    const int savedErrno = errno;
    const char byte = 1;
    // A full socket already holds a byte that wakes the loop.
    if (::write(signalWriteEnd, &byte, 1) < 0) {
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    int ends[2];
    // Non-blocking ends keep the handler from hanging on a full socket and let the read loop below
    // stop once it is drained.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        qWarning("Quellix: the end of the session cannot be caught: %s", std::strerror(errno));
        return;
    }
    signalWriteEnd = ends[0];
    readEnd_ = ends[1];
    notifier_ = new QSocketNotifier(static_cast<qintptr>(readEnd_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        // With three bytes waiting, the first read takes all three, the next fails, and received()
        // is emitted once.
        char bytes[64];
        while (::read(readEnd_, bytes, sizeof bytes) > 0) {
        }
        emit received();
    });

    // Installed only now, when the handler has a descriptor to write to.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // Still -1 when socketpair failed, so no handler was installed.
    if (readEnd_ < 0)
        return;
    // The default actions return before the ends close, so no late signal writes to a closed
    // descriptor.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    // Deleted before its descriptor closes; as a child it would otherwise outlast it.
    delete notifier_;
    ::close(readEnd_);
    ::close(static_cast<int>(signalWriteEnd));
    signalWriteEnd = -1;
}

} // namespace quellix::app
