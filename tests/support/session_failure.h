// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/imap_session.h"

#include <gtest/gtest.h>

namespace quellix::test {

// The error opening a session with `options` fails with; a session that opens fails the test.
inline imap::ImapError sessionFailureOf(const imap::SessionOptions& options)
{
    try {
        imap::ImapSession session(options);
    } catch (const imap::ImapError& error) {
        return error;
    }
    ADD_FAILURE() << "the session with " << options.address.host << ":" << options.address.port << " opened";
    return imap::ImapError(imap::ImapFailure::Protocol, "no failure");
}

} // namespace quellix::test
