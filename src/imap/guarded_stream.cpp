// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/guarded_stream.h"

#include <libetpan/libetpan.h>

#include <cstdlib>
#include <new>

namespace quellix::imap {

// Puts a layer over a libetpan stream that gives up on a server which is too slow, closes the
// connection or breaks the framing bounds. libetpan calls the driver functions below; they ask the
// guard for the time left, pass the call to the inner stream and, on a read, show the guard the
// bytes before handing them on. The guard's failure text doubles as its state: once it is set,
// nothing here clears it, and reads and writes return -1 without touching the inner stream.
StreamGuard::StreamGuard(std::chrono::milliseconds commandTimeout)
    : commandTimeout_(commandTimeout), commandDeadline_(Clock::now() + commandTimeout)
{
}

void StreamGuard::commandSent()
{
    commandDeadline_ = Clock::now() + commandTimeout_;
    framing_.commandSent();
}

std::optional<std::chrono::milliseconds> StreamGuard::timeLeft()
{
    if (refused())
        return std::nullopt;
    const Clock::time_point now = Clock::now();
    // The earlier deadline counts, and it also picks the message: with 30 s left for the command
    // and 5 s for the pass, the pass is named. On a tie the command is.
    const bool passEnds = passDeadline_ && *passDeadline_ < commandDeadline_;
    const Clock::time_point deadline = passEnds ? *passDeadline_ : commandDeadline_;
    if (now < deadline)
        return std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (passEnds) {
        failure_ = "the time given to the whole pass ran out";
    } else {
        // Rounded up to whole seconds for the message: a timeout of 1500 ms reads as "2 s".
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(commandTimeout_).count();
        failure_ = "it sent no complete answer within " + std::to_string(seconds) + " s";
    }
    return std::nullopt;
}

bool StreamGuard::take(const char* bytes, std::size_t count)
{
    if (refused())
        return false;
    if (framing_.take({bytes, count}))
        return true;
    // refused() tests for an empty text, so the refusal has to be non-empty for the stream to stay
    // refused.
    failure_ = framing_.refusal();
    return false;
}

void StreamGuard::closed()
{
    // The first reason stands; a close that follows a refusal does not replace it.
    if (!refused())
        failure_ = "it closed the connection";
}

namespace {

// What the layer's stream carries in its data pointer: the inner stream, freed with the layer, and
// the guard, which is only borrowed.
struct Guarded {
    mailstream_low* inner;
    StreamGuard* guard;
};

Guarded& guardedOf(mailstream_low* s)
{
    return *static_cast<Guarded*>(s->data);
}

// The inner stream waits in whole seconds, at least one (0 would mean libetpan's default).
void limitWait(mailstream_low* inner, std::chrono::milliseconds left)
{
    mailstream_low_set_timeout(inner, static_cast<time_t>(std::chrono::ceil<std::chrono::seconds>(left).count()));
}

ssize_t guardedRead(mailstream_low* s, void* buffer, size_t count)
{
    Guarded& g = guardedOf(s);
    const std::optional<std::chrono::milliseconds> left = g.guard->timeLeft();
    if (!left)
        return -1;
    limitWait(g.inner, *left);
    const ssize_t got = mailstream_low_read(g.inner, buffer, count);
    // Told before the time is looked at again, so that a close is reported as such even when the
    // deadline has passed too. The guard then refuses, which makes late true as well.
    if (got == 0)
        g.guard->closed();
    // A wait rounded up to the second may end past the deadline: what came then is too late.
    const bool late = !g.guard->timeLeft();
    if (got <= 0 || late)
        return -1;
    if (!g.guard->take(static_cast<const char*>(buffer), static_cast<std::size_t>(got)))
        return -1;
    return got;
}

ssize_t guardedWrite(mailstream_low* s, const void* buffer, size_t count)
{
    Guarded& g = guardedOf(s);
    // Every write restarts the command's clock and tells the framing of a command, so this comes
    // before the time left is asked for. The pass's deadline does not move.
    g.guard->commandSent();
    const std::optional<std::chrono::milliseconds> left = g.guard->timeLeft();
    if (!left)
        return -1;
    limitWait(g.inner, *left);
    return mailstream_low_write(g.inner, buffer, count);
}

int guardedClose(mailstream_low* s)
{
    return mailstream_low_close(guardedOf(s).inner);
}

int guardedFd(mailstream_low* s)
{
    return mailstream_low_get_fd(guardedOf(s).inner);
}

void guardedFree(mailstream_low* s)
{
    // The inner stream goes first, since it is reached through g, and s last, since it holds the
    // pointer to g.
    Guarded* g = &guardedOf(s);
    mailstream_low_free(g->inner);
    delete g;
    // mailstream_low_new allocated it with malloc.
    std::free(s);
}

void guardedCancel(mailstream_low* s)
{
    mailstream_low_cancel(guardedOf(s).inner);
}

struct mailstream_cancel* guardedCancelOf(mailstream_low* s)
{
    return mailstream_low_get_cancel(guardedOf(s).inner);
}

carray* guardedCertificates(mailstream_low* s)
{
    return mailstream_low_get_certificate_chain(guardedOf(s).inner);
}

// The entries are matched by position, so their order must stay that of libetpan's driver struct.
mailstream_low_driver guardedDriver = {
    guardedRead,
    guardedWrite,
    guardedClose,
    guardedFd,
    guardedFree,
    guardedCancel,
    guardedCancelOf,
    guardedCertificates,
    // The session waits for IDLE on the socket itself.
    nullptr,
    nullptr,
    nullptr,
};

} // namespace

mailstream_low* guardedStream(mailstream_low* inner, StreamGuard& guard)
{
    auto* g = new (std::nothrow) Guarded{inner, &guard};
    if (g == nullptr)
        return nullptr;
    mailstream_low* s = mailstream_low_new(g, &guardedDriver);
    // Only the wrapper is deleted here: freeing inner as well would leave the caller, who still
    // owns it, with a dangling pointer.
    if (s == nullptr)
        delete g;
    return s;
}

} // namespace quellix::imap
