// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quellix::imap {

// What the system's certificate authorities say of the chain a server showed.
struct CertificateVerdict {
    bool trusted = false;
    // SHA-256 of the server's own certificate, as upper-case hex pairs joined by ':' (the form
    // `openssl x509 -fingerprint -sha256` shows); empty when there was no certificate.
    std::string fingerprint;
    // Why the chain is not trusted, in a sentence; empty when it is.
    std::string reason;
};

// Checks `chain` (DER certificates, the server's own first) against the system's trusted
// authorities and against `host`, the name or address the user gave for the server.
CertificateVerdict checkCertificateChain(std::span<const std::string> chain, std::string_view host);

// The fingerprint of one DER certificate, in CertificateVerdict::fingerprint's form.
std::string certificateFingerprint(std::string_view der);

} // namespace quellix::imap
