// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/imap_session.h"

#include <chrono>
#include <cstdint>

namespace quellix::test {

// A session's options for a scripted server on 127.0.0.1:`port`, without TLS: the user
// "tester" with the password "secret", on INBOX, each command given up after `timeout`.
inline imap::SessionOptions scriptedSessionOptions(std::uint16_t port,
                                                   std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    imap::SessionOptions options;
    options.address = {imap::Security::Plain, "tester", "127.0.0.1", port, "INBOX"};
    options.password = "secret";
    options.timeout = timeout;
    return options;
}

} // namespace quellix::test
