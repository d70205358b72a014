// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/tcp_connect.h"

#include "imap/bare_host.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quellix::imap {
namespace {

// Connects the socket within `timeout`; 0 or an errno value.
int connectWithin(int socket, const addrinfo& address, std::chrono::milliseconds timeout)
{
    // The socket is non-blocking only while it connects, so that poll() can bound the wait. The
    // flags read here are put back before the return, on failure too.
    const int flags = ::fcntl(socket, F_GETFL);
    ::fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    int error = 0;
    if (::connect(socket, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        // The attempt goes on in the kernel and is waited for below; any other errno is final and
        // is returned as it is.
        if (error == EINPROGRESS) {
            pollfd waiting{socket, POLLOUT, 0};
            int ready = 0;
            do
                ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
            while (ready < 0 && errno == EINTR);
            // A socket that turned ready only says that the attempt ended, not how. SO_ERROR
            // writes the outcome over EINPROGRESS: 0 when connected, ECONNREFUSED when refused,
            // for example.
            socklen_t length = sizeof error;
            if (ready == 0)
                error = ETIMEDOUT;
            else if (ready < 0 || ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
    }
    ::fcntl(socket, F_SETFL, flags);
    return error;
}

} // namespace

TcpConnect connectTcp(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout)
{
    const std::string name = bareHost(host);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* addresses = nullptr;
    // getaddrinfo() returns codes of its own, not errno values, hence gai_strerror() for the text.
    const int looked = ::getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &addresses);
    if (looked != 0)
        return {-1, std::string("its name was not found (") + ::gai_strerror(looked) + ")"};

    // This text stands only if the list is empty. Each failed address overwrites it, so the caller
    // reads why the last one failed.
    TcpConnect result{-1, "it has no address"};
    for (const addrinfo* address = addresses; address != nullptr; address = address->ai_next) {
        const int socket = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (socket < 0) {
            result.failure = std::strerror(errno);
            continue;
        }
        const int error = connectWithin(socket, *address, timeout);
        if (error == 0) {
            // Clears the failure of earlier addresses: when the first is refused and the second
            // connects, the caller gets the second's socket and an empty text.
            result = {socket, {}};
            break;
        }
        ::close(socket);
        result.failure = std::strerror(error);
    }
    ::freeaddrinfo(addresses);
    return result;
}

} // namespace quellix::imap
