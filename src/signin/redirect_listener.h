// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/secret_text.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::signin {

// Where the browser comes back to after the user signed in: a listener on 127.0.0.1, for one
// sign-in. It takes connections until one brings the redirect (GET of the redirect address's
// path, with the provider's answer in its query) and answers any other request (a browser
// asks for /favicon.ico) with 404. Every request is read within a bound of size and time, and
// several may be open at once, since a browser may open a connection it sends nothing on.
class RedirectListener {
public:
    // Listens for `redirectUri`: empty for "http://127.0.0.1:<free port>/", or an address of
    // http://127.0.0.1 or http://localhost with the port to listen on (none: a free one, put
    // into the address) and a path. Throws OAuthError (Unreachable) for another address or a
    // port that cannot be had.
    explicit RedirectListener(std::string_view redirectUri);
    ~RedirectListener();
    RedirectListener(const RedirectListener&) = delete;
    RedirectListener& operator=(const RedirectListener&) = delete;

    // The redirect address as the authorization request names it, the port in it.
    const std::string& redirectUri() const noexcept { return redirectUri_; }
    std::uint16_t port() const noexcept { return port_; }

    // Waits for the redirect, at most `wait`, or until `cancelDescriptor` turns readable, and
    // gives its code. Then the listener is closed and the browser's connection stays open for
    // answer(). Throws OAuthError: TimedOut, Cancelled; and, once the browser was answered,
    // Forged for a redirect with another `state`, Denied for one with an error, BadAnswer for
    // one with neither code nor error.
    text::SecretText waitForCode(std::string_view state, std::chrono::seconds wait, int cancelDescriptor);

    // Tells the browser whose redirect brought the code that the sign-in is done, or, with a
    // reason, that it failed; then closes its connection.
    void answer(const std::optional<std::string>& failure);

private:
    struct Connection {
        int socket = -1;
        std::chrono::steady_clock::time_point deadline;
        std::string request;
    };

    void accept();
    // Reads what `connection` sent; true when its request is whole (or it must be closed).
    bool read(Connection& connection);
    // Ends the wait with the redirect in `target`, or answers and forgets another request.
    std::optional<text::SecretText> take(Connection& connection, std::string_view state);
    void close(Connection& connection) noexcept;
    void closeAll() noexcept;

    int listening_ = -1;
    std::uint16_t port_ = 0;
    std::string path_;
    std::string redirectUri_;
    std::vector<Connection> connections_;
    // The browser's connection that brought the code, waiting for answer().
    Connection redirected_;
};

} // namespace quellix::signin
