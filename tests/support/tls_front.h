// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/loopback_listener.h"
#include "support/openssl_fingerprint.h"
#include "support/temp_folder.h"
#include "support/test_authority.h"

#include <gnutls/gnutls.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

namespace quellix::test {

// TLS from the first byte on 127.0.0.1, in front of a plain server of the test's own on
// 127.0.0.1:`backend` (a scripted IMAP server, say): each connection is handshaken with a
// certificate the test authority signed for 127.0.0.1, then what either side sends goes to the
// other as it comes, so that what the server sends in one piece reaches the client in one
// record. Connections are served one after another on a thread of its own; one on which
// neither side says anything for `idle` is closed, and the thread ends with the object.
class TlsFront {
public:
    explicit TlsFront(std::uint16_t backend, std::chrono::milliseconds idle = std::chrono::seconds(20))
        : backend_(backend), idle_(idle)
    {
        if (gnutls_certificate_allocate_credentials(&credentials_) != GNUTLS_E_SUCCESS ||
            gnutls_certificate_set_x509_key_file(credentials_, authority_.file("server.pem").c_str(),
                                                 authority_.file("server.key").c_str(),
                                                 GNUTLS_X509_FMT_PEM) != GNUTLS_E_SUCCESS)
            throw std::runtime_error("the TLS front cannot load its certificate");
        const LoopbackListener listener = listenOnLoopback("TLS front");
        listening_ = listener.socket;
        port_ = listener.port;
        thread_ = std::thread([this] { serve(); });
    }

    ~TlsFront()
    {
        stopping_ = true;
        ::shutdown(listening_, SHUT_RDWR);
        if (const int client = client_.load(); client >= 0)
            ::shutdown(client, SHUT_RDWR);
        thread_.join();
        ::close(listening_);
        gnutls_certificate_free_credentials(credentials_);
    }

    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    std::uint16_t port() const { return port_; }

    // The SHA-256 fingerprint of the front's certificate, as a session is told to accept it.
    std::string fingerprint() const { return opensslFingerprint(authority_.file("server.pem")); }

private:
    void serve()
    {
        while (!stopping_) {
            const int client = ::accept(listening_, nullptr, nullptr);
            if (client < 0)
                return;
            client_ = client;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in address = loopbackAddress(backend_);
            if (server >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                relay(client, server);
            if (server >= 0)
                ::close(server);
            client_ = -1;
            ::close(client);
        }
    }

    void relay(int client, int server)
    {
        gnutls_session_t session = nullptr;
        if (gnutls_init(&session, GNUTLS_SERVER) != GNUTLS_E_SUCCESS)
            return;
        gnutls_set_default_priority(session);
        gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials_);
        gnutls_transport_set_int(session, client);
        gnutls_handshake_set_timeout(session, static_cast<unsigned>(idle_.count()));
        int handshake = GNUTLS_E_AGAIN;
        while (handshake < 0 && !stopping_ && gnutls_error_is_fatal(handshake) == 0)
            handshake = gnutls_handshake(session);
        char buffer[65536];
        while (handshake == GNUTLS_E_SUCCESS && !stopping_) {
            pollfd sides[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            // What GnuTLS already holds of the client's records shows on no socket.
            if (gnutls_record_check_pending(session) == 0 && ::poll(sides, 2, static_cast<int>(idle_.count())) <= 0)
                break;
            if (gnutls_record_check_pending(session) > 0 || (sides[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                const ssize_t got = gnutls_record_recv(session, buffer, sizeof buffer);
                if (got == GNUTLS_E_AGAIN || got == GNUTLS_E_INTERRUPTED)
                    continue;
                if (got <= 0 || ::send(server, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got)
                    break;
            }
            if ((sides[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                const ssize_t got = ::read(server, buffer, sizeof buffer);
                if (got <= 0 || gnutls_record_send(session, buffer, static_cast<std::size_t>(got)) != got)
                    break;
            }
        }
        // The server's end of the connection is the client's, without a TLS goodbye first: a
        // server that drops the connection sends none either.
        gnutls_deinit(session);
    }

    TempFolder folder_;
    TestAuthority authority_{folder_};
    std::uint16_t backend_;
    std::chrono::milliseconds idle_;
    gnutls_certificate_credentials_t credentials_ = nullptr;
    int listening_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    // The connection being served, for the destructor to cut.
    std::atomic<int> client_{-1};
    std::thread thread_;
};

} // namespace quellix::test
