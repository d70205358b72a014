// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/tls_stream.h"

#include <libetpan/libetpan.h>

#include <gnutls/gnutls.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>

namespace quellix::imap {
namespace {

// What the session speaks: TLS 1.3 and 1.2 with GnuTLS's usual ciphers, nothing older.
constexpr const char* kPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";

struct Tls {
    int socket = -1;
    gnutls_session_t session = nullptr;
    gnutls_certificate_credentials_t credentials = nullptr;

    Tls() = default;
    Tls(const Tls&) = delete;
    Tls& operator=(const Tls&) = delete;
    ~Tls()
    {
        if (session != nullptr)
            gnutls_deinit(session);
        if (credentials != nullptr)
            gnutls_certificate_free_credentials(credentials);
    }
};

Tls& tlsOf(mailstream_low* s)
{
    return *static_cast<Tls*>(s->data);
}

// Waits until the socket can go on the way GnuTLS last wanted (read or write); false when
// it did not within `milliseconds`.
bool waitFor(const Tls& tls, int milliseconds)
{
    pollfd waiting{tls.socket, static_cast<short>(gnutls_record_get_direction(tls.session) == 0 ? POLLIN : POLLOUT), 0};
    int ready = 0;
    do
        ready = ::poll(&waiting, 1, milliseconds);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// libetpan's timeout of the stream layer, in whole seconds.
int waitOf(mailstream_low* s)
{
    return static_cast<int>(s->timeout) * 1000;
}

ssize_t tlsRead(mailstream_low* s, void* buffer, size_t count)
{
    Tls& tls = tlsOf(s);
    for (;;) {
        const ssize_t got = gnutls_record_recv(tls.session, buffer, count);
        if (got > 0)
            return got;
        // A close without TLS's own goodbye is an end of the connection all the same.
        if (got == 0 || got == GNUTLS_E_PREMATURE_TERMINATION)
            return 0;
        if (got != GNUTLS_E_AGAIN && got != GNUTLS_E_INTERRUPTED)
            return -1;
        if (!waitFor(tls, waitOf(s)))
            return -1;
    }
}

ssize_t tlsWrite(mailstream_low* s, const void* buffer, size_t count)
{
    Tls& tls = tlsOf(s);
    for (;;) {
        const ssize_t sent = gnutls_record_send(tls.session, buffer, count);
        if (sent > 0)
            return sent;
        if (sent != GNUTLS_E_AGAIN && sent != GNUTLS_E_INTERRUPTED)
            return -1;
        // GnuTLS wants the same bytes again once the socket takes more.
        if (!waitFor(tls, waitOf(s)))
            return -1;
    }
}

int tlsClose(mailstream_low* s)
{
    Tls& tls = tlsOf(s);
    if (tls.socket >= 0)
        ::close(tls.socket);
    tls.socket = -1;
    return 0;
}

int tlsFd(mailstream_low* s)
{
    return tlsOf(s).socket;
}

void tlsFree(mailstream_low* s)
{
    delete &tlsOf(s);
    // mailstream_low_new allocated it with malloc.
    std::free(s);
}

struct mailstream_cancel* tlsNoCancel(mailstream_low*)
{
    return nullptr;
}

// The server's chain, its own certificate first, as libetpan hands chains out (DER in
// MMAPStrings, freed with mailstream_certificate_chain_free()).
carray* tlsCertificates(mailstream_low* s)
{
    unsigned count = 0;
    const gnutls_datum_t* peers = gnutls_certificate_get_peers(tlsOf(s).session, &count);
    if (peers == nullptr || count == 0)
        return nullptr;
    carray* chain = carray_new(count);
    if (chain == nullptr)
        return nullptr;
    for (unsigned n = 0; n < count; ++n) {
        MMAPString* der = mmap_string_new_len(reinterpret_cast<const char*>(peers[n].data), peers[n].size);
        if (der == nullptr || carray_add(chain, der, nullptr) != 0) {
            if (der != nullptr)
                mmap_string_free(der);
            mailstream_certificate_chain_free(chain);
            return nullptr;
        }
    }
    return chain;
}

mailstream_low_driver tlsDriver = {
    tlsRead,
    tlsWrite,
    tlsClose,
    tlsFd,
    tlsFree,
    // Another thread breaks a session off by shutting its socket down, not through libetpan.
    nullptr,
    tlsNoCancel,
    tlsCertificates,
    // The session waits for IDLE on the socket itself.
    nullptr,
    nullptr,
    nullptr,
};

bool isAddress(const std::string& host)
{
    unsigned char address[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1 || ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// Whether a failed handshake says the server wanted an older TLS than is offered.
bool refusedAsTooOld(int code, gnutls_session_t session)
{
    if (code == GNUTLS_E_UNSUPPORTED_VERSION_PACKET)
        return true;
    return (code == GNUTLS_E_FATAL_ALERT_RECEIVED || code == GNUTLS_E_WARNING_ALERT_RECEIVED) &&
           gnutls_alert_get(session) == GNUTLS_A_PROTOCOL_VERSION;
}

} // namespace

TlsOpen openTls(int socket, const std::string& host, std::chrono::milliseconds timeout)
{
    auto tls = std::unique_ptr<Tls>(new (std::nothrow) Tls);
    if (!tls)
        return {nullptr, "there was no memory for it"};
    if (gnutls_certificate_allocate_credentials(&tls->credentials) != GNUTLS_E_SUCCESS ||
        gnutls_init(&tls->session, GNUTLS_CLIENT | GNUTLS_NONBLOCK) != GNUTLS_E_SUCCESS ||
        gnutls_priority_set_direct(tls->session, kPriorities, nullptr) != GNUTLS_E_SUCCESS ||
        gnutls_credentials_set(tls->session, GNUTLS_CRD_CERTIFICATE, tls->credentials) != GNUTLS_E_SUCCESS)
        return {nullptr, "GnuTLS could not be set up for it"};
    // An address is no name in the handshake and goes unsaid.
    if (!isAddress(host))
        gnutls_server_name_set(tls->session, GNUTLS_NAME_DNS, host.data(), host.size());
    // Every wait is bounded by poll(), so the socket never blocks.
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    gnutls_transport_set_int(tls->session, socket);
    tls->socket = socket;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int code = GNUTLS_E_AGAIN;
    while ((code = gnutls_handshake(tls->session)) < 0 && gnutls_error_is_fatal(code) == 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !waitFor(*tls, static_cast<int>(left.count())))
            return {nullptr, "the handshake did not end within " +
                                 std::to_string(std::chrono::ceil<std::chrono::seconds>(timeout).count()) + " s"};
    }
    if (code < 0) {
        if (refusedAsTooOld(code, tls->session))
            return {nullptr, "the server offers only TLS older than 1.2", true};
        return {nullptr, std::string("the handshake failed (") + gnutls_strerror(code) + ")"};
    }
    // The priorities allow nothing older; this holds whatever GnuTLS's system settings add.
    const gnutls_protocol_t version = gnutls_protocol_get_version(tls->session);
    if (version < GNUTLS_TLS1_2 || version >= GNUTLS_DTLS_VERSION_MIN)
        return {nullptr, "the server offers only TLS older than 1.2", true};

    mailstream_low* stream = mailstream_low_new(tls.get(), &tlsDriver);
    if (stream == nullptr)
        return {nullptr, "there was no memory for it"};
    tls.release();
    return {stream, {}};
}

} // namespace quellix::imap
