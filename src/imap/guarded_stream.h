// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/answer_framing.h"

#include <chrono>
#include <optional>
#include <string>

struct _mailstream_low;

namespace quellix::imap {

// What the session's stream holds a server to: each command's answer comes within the
// command's timeout, counted from when it was sent (not from the last byte, so a server that
// drips one byte at a time gains nothing); nothing is read past the deadline of the whole
// pass; the end of the connection is an error at once (libetpan's literal reader would take
// a read of nothing as progress and spin); and the answers keep within answer_bounds.h.
// Once it refuses, the connection is done with: every read and write fails.
class StreamGuard {
public:
    using Clock = std::chrono::steady_clock;

    explicit StreamGuard(std::chrono::milliseconds commandTimeout);

    // No read or write past `deadline` (none before it is set).
    void setDeadline(Clock::time_point deadline) { passDeadline_ = deadline; }

    // A command went out (or the connection opened, for the greeting): its clock starts.
    void commandSent();
    // Time left for the command under way, within the pass; nothing once it is up, when the
    // stream refuses.
    std::optional<std::chrono::milliseconds> timeLeft();
    // The next bytes from the server; false when they break its framing bounds.
    bool take(const char* bytes, std::size_t count);
    // The server closed the connection.
    void closed();

    bool refused() const noexcept { return !failure_.empty(); }
    // Why the stream gave the connection up, as the end of a sentence ("it ..."); empty
    // while it has not.
    const std::string& failure() const noexcept { return failure_; }

private:
    std::chrono::milliseconds commandTimeout_;
    Clock::time_point commandDeadline_;
    std::optional<Clock::time_point> passDeadline_;
    AnswerFraming framing_;
    std::string failure_;
};

// A libetpan stream layer over `inner` (the socket's or TLS's) that `guard` watches. It owns
// `inner` and frees it with itself; `guard` must outlive it. Nothing when out of memory
// (`inner` is then still the caller's).
_mailstream_low* guardedStream(_mailstream_low* inner, StreamGuard& guard);

} // namespace quellix::imap
