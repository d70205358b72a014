// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

struct _mailstream_low;

namespace quellix::imap {

// A TLS connection being set up: the libetpan stream layer over it, or why there is none.
struct TlsOpen {
    _mailstream_low* stream = nullptr;
    // Why the handshake failed, as the end of a sentence; empty on success.
    std::string failure;
    // The server offers only TLS older than 1.2.
    bool tooOld = false;
};

// TLS 1.2 or later over the connected `socket`, naming `host` to the server (SNI) unless it
// is an address, the handshake within `timeout`. TLS 1.0 and 1.1 are never negotiated: their
// ciphers and hashes are broken, and a password must not go over them. The stream owns the
// socket once it stands; on failure the socket is still the caller's. The certificate is
// not checked here: the caller checks the chain the stream holds before it sends anything.
TlsOpen openTls(int socket, const std::string& host, std::chrono::milliseconds timeout);

} // namespace quellix::imap
