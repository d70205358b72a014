// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/redirect_listener.h"

#include "signin/oauth_error.h"
#include "text/ascii_case.h"
#include "text/hex_digit.h"
#include "text/html_text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string.h>

namespace quellix::signin {

namespace {

using Clock = std::chrono::steady_clock;

// A browser's request is a line and a few header fields; one that is longer, or that takes
// longer to come, is not the redirect.
constexpr std::size_t kRequestLimit = 16 * 1024;
constexpr auto kRequestTime = std::chrono::seconds(10);
// Connections open at once; more wait in the listener's queue until one ends.
constexpr std::size_t kConnectionLimit = 8;

OAuthError unreachable(const std::string& message)
{
    return OAuthError(OAuthError::Kind::Unreachable, message);
}

// What an error or its description from the provider may hold to be shown as it is: printable
// ASCII but '"' and '\', as OAuth allows there, and not too long to read.
bool isPlainText(std::string_view text)
{
    // An empty text does not pass, so that an empty description adds no bare ": " to the reason
    // shown.
    return !text.empty() && text.size() <= 300 &&
           std::ranges::all_of(text, [](char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; });
}

// A query value decoded as a form writes it ('+' for a space, %XX for any byte) into `out`;
// false when a '%' is not followed by two hex digits.
template <typename Text>
bool formDecode(std::string_view value, Text& out)
{
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%') {
            // Both digits must lie within the value: "%4" at its end is refused, while "%2F" gives
            // 2 * 16 + 15 = 47, a '/'. When false is returned, `out` keeps what was decoded before
            // the bad '%', so callers must drop it.
            const int high = i + 2 < value.size() ? text::hexDigitValue(value[i + 1]) : -1;
            const int low = i + 2 < value.size() ? text::hexDigitValue(value[i + 2]) : -1;
            if (high < 0 || low < 0)
                return false;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        out.push_back(c);
    }
    return true;
}

// The raw value of `name` in `query` ("a=1&b=2"); none when it is not there.
std::optional<std::string_view> queryValue(std::string_view query, std::string_view name)
{
    // Looks at one pair per turn and returns the first match, so a name given twice counts with
    // its first value. For "b" in "a=1&b=2", the pair "a=1" is dropped with its '&' and "b=2" is
    // left. The min() keeps the last pair, which has no '&' after it, within the text.
    while (!query.empty()) {
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        // The '=' right after the name keeps "error" from matching "error_description=...".
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=')
            return pair.substr(name.size() + 1);
        // A name without '=' counts as there with an empty value, which callers can tell from a
        // missing one.
        if (pair == name)
            return std::string_view();
        query.remove_prefix(std::min(end + 1, query.size()));
    }
    return std::nullopt;
}

// A value with a broken '%' escape is treated as if it were missing. The result is an ordinary
// string, so the sign-in code is not read through here.
std::optional<std::string> decodedValue(std::string_view query, std::string_view name)
{
    const std::optional<std::string_view> raw = queryValue(query, name);
    std::string decoded;
    if (!raw || !formDecode(*raw, decoded))
        return std::nullopt;
    return decoded;
}

// `text` is plain text, escaped here, so callers must not pass markup. Content-Length is taken
// from the finished body, after the escaping has changed its length.
std::string page(std::string_view status, std::string_view text)
{
    const std::string body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Quellix</title></head>"
                             "<body><p>" +
                             text::escapeHtml(text) + "</p></body></html>\n";
    return "HTTP/1.1 " + std::string(status) +
           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

// `reason` continues the sentence and has no full stop of its own, as in "the sign-in was
// declined".
std::string failurePage(std::string_view reason)
{
    return page("200 OK", "Quellix could not sign in: " + std::string(reason) + ". You can close this page.");
}

// Sends `bytes` whole, waiting a little for a browser that reads slowly.
void send(int socket, std::string_view bytes) noexcept
{
    // One call may take only part of the bytes, so what was sent is cut off the front and the rest
    // is tried again. Each turn waits up to 5 s for room. Giving up is silent: the browser misses
    // its page, but the outcome of the sign-in does not depend on it.
    while (!bytes.empty()) {
        pollfd writable{socket, POLLOUT, 0};
        if (::poll(&writable, 1, 5000) <= 0)
            return;
        // Without MSG_NOSIGNAL, a browser that has already closed the connection would raise
        // SIGPIPE, which ends the program by default.
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (sent <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

struct RedirectTarget {
    std::string host;
    std::uint16_t port = 0;
    std::string path;
};

// The parts of a redirect address the listener can serve: http, 127.0.0.1 or localhost, an
// optional port, a path without query or fragment.
RedirectTarget redirectTarget(std::string_view address)
{
    // Port 0 stands for "none given" and later lets the kernel choose a free one.
    RedirectTarget target{"127.0.0.1", 0, "/"};
    if (address.empty())
        return target;
    const auto refused = [&] {
        return unreachable("Quellix takes the browser's return on this computer only, at http://127.0.0.1 or "
                           "http://localhost, not at \"" +
                           std::string(address) + "\"");
    };
    constexpr std::string_view kScheme = "http://";
    if (address.size() < kScheme.size() || !text::equalsIgnoringAsciiCase(address.substr(0, kScheme.size()), kScheme))
        throw refused();
    std::string_view rest = address.substr(kScheme.size());
    // Without a '/' the whole rest is host and port, and the path becomes "/": "localhost:8400"
    // gives the host "localhost", the port 8400 and the path "/".
    const std::size_t pathStart = std::min(rest.find('/'), rest.size());
    std::string_view hostPort = rest.substr(0, pathStart);
    target.path = pathStart < rest.size() ? std::string(rest.substr(pathStart)) : "/";
    if (target.path.find_first_of("?#") != std::string::npos)
        throw refused();
    const std::size_t colon = hostPort.find(':');
    target.host = std::string(hostPort.substr(0, colon));
    if (target.host != "127.0.0.1" && !text::equalsIgnoringAsciiCase(target.host, "localhost"))
        throw refused();
    if (colon != std::string_view::npos) {
        const std::string_view port = hostPort.substr(colon + 1);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars stops at the first character that is no digit, so the end is compared as
        // well: "84x" would otherwise pass as 84. A written 0 is refused, since it would be taken
        // for no port at all.
        if (port.empty() || error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
            throw refused();
        target.port = static_cast<std::uint16_t>(value);
    }
    return target;
}

} // namespace

// Runs the same parser as the constructor, so the two cannot disagree on an address; an empty one
// passes. It opens no socket, so the constructor may still fail on a port that is in use.
bool isListenableRedirect(std::string_view redirectUri)
{
    try {
        redirectTarget(redirectUri);
        return true;
    } catch (const OAuthError&) {
        return false;
    }
}

// Opens the port at once, so that redirectUri_ names an address already listening before the
// browser is sent anywhere.
RedirectListener::RedirectListener(std::string_view redirectUri)
{
    const RedirectTarget target = redirectTarget(redirectUri);
    path_ = target.path;
    listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listening_ < 0)
        throw unreachable("no socket for the browser's return to Quellix");
    // A fixed port stays usable for the next sign-in while the last one's connection lingers.
    const int reuse = 1;
    ::setsockopt(listening_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Only the loopback interface is bound, for "localhost" as well, so other computers cannot
    // connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(target.port);
    socklen_t length = sizeof address;
    if (::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening_, 16) != 0 ||
        ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The error number is kept first, since close() may change it. The socket is closed by
        // hand because a constructor that throws does not run the destructor.
        const int error = errno;
        ::close(listening_);
        throw unreachable("Quellix could not wait for the browser's return on 127.0.0.1:" +
                          std::to_string(target.port) + ": " + ::strerror(error));
    }
    port_ = ntohs(address.sin_port);
    redirectUri_ = "http://" + target.host + ":" + std::to_string(port_) + path_;
}

RedirectListener::~RedirectListener()
{
    // closeAll() leaves redirected_ alone, so it is closed separately; a browser that was never
    // answered gets no page.
    closeAll();
    close(redirected_);
}

// Serves all connections from one poll loop until a code comes, the time is up, the caller cancels
// or an answer is refused. Each of these ends closes the listening socket, so a listener is good
// for one wait. On success the browser's connection stays open in redirected_ until answer() is
// called.
text::SecretText RedirectListener::waitForCode(std::string_view state, std::chrono::seconds wait, int cancelDescriptor)
{
    const Clock::time_point deadline = Clock::now() + wait;
    while (true) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            closeAll();
            throw OAuthError(OAuthError::Kind::TimedOut,
                             "no sign-in came back from the browser within " + std::to_string(wait.count()) + " s");
        }
        Clock::time_point wakeUp = deadline;
        // The cancel descriptor stays at index 0, where it is tested below. poll() skips a
        // negative one, so -1 means that the wait cannot be cancelled.
        std::vector<pollfd> waiting{{cancelDescriptor, POLLIN, 0}};
        // With every place taken, the listening socket is left out: a connection waiting in its
        // queue would make poll() return at once, again and again.
        if (connections_.size() < kConnectionLimit)
            waiting.push_back({listening_, POLLIN, 0});
        for (const Connection& connection : connections_) {
            waiting.push_back({connection.socket, POLLIN, 0});
            // A silent connection must not hold its place for the whole wait. With a wait of 300 s
            // and a connection accepted at second 20, poll() wakes by second 30 to drop it.
            wakeUp = std::min(wakeUp, connection.deadline);
        }
        // Rounded up, so that 0.4 ms left becomes 1 ms and not 0, which would spin until the
        // deadline. A deadline already past becomes 0, since a negative timeout makes poll() wait
        // without end.
        const auto timeout = std::chrono::ceil<std::chrono::milliseconds>(std::max(wakeUp - now, Clock::duration{}));
        if (::poll(waiting.data(), waiting.size(), static_cast<int>(timeout.count())) < 0 && errno != EINTR) {
            closeAll();
            throw unreachable(std::string("the wait for the browser's return failed: ") + ::strerror(errno));
        }
        // Any event counts, so closing the other end of a pipe cancels as well as writing to it.
        if (waiting[0].revents != 0) {
            closeAll();
            throw OAuthError(OAuthError::Kind::Cancelled, "the sign-in was cancelled");
        }
        // Requests first: one whole may end the wait. Then connections past their time, then
        // new ones.
        for (std::size_t i = 0; i < connections_.size();) {
            Connection& connection = connections_[i];
            // Every connection is tried, whatever poll() said of it: the sockets do not block, so
            // one with nothing new just returns false.
            const bool whole = read(connection);
            if (whole) {
                // When take() gives a code or throws, it has emptied connections_, so `connection`
                // must not be used after that.
                if (std::optional<text::SecretText> code = take(connection, state))
                    return std::move(*code);
            }
            if (whole || Clock::now() >= connection.deadline) {
                close(connection);
                // The next connection moves into place i, so i advances only when nothing was
                // erased.
                connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        if (connections_.size() < kConnectionLimit)
            accept();
    }
}

void RedirectListener::accept()
{
    // Takes all that are queued, up to the limit; accept4() does not block and fails once the
    // queue is empty. What they send is read on the next turn of the wait.
    while (connections_.size() < kConnectionLimit) {
        const int socket = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (socket < 0)
            return;
        Connection connection{socket, Clock::now() + kRequestTime, {}};
        // Room for a whole request from the start: the code in it is never left behind in a
        // buffer given up on growing.
        connection.request.reserve(kRequestLimit);
        connections_.push_back(std::move(connection));
    }
}

// Returns true when the connection needs no more reading: its request is complete, has reached the
// limit, or was cut off, which is marked by leaving it empty. False means that more may come.
bool RedirectListener::read(Connection& connection)
{
    char bytes[2048];
    while (true) {
        const ssize_t got = ::recv(connection.socket, bytes, sizeof bytes, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            ::explicit_bzero(bytes, sizeof bytes);
            return false;
        }
        if (got <= 0) {
            // Closed before its request was whole: nothing to answer.
            ::explicit_bzero(bytes, sizeof bytes);
            connection.request.clear();
            return true;
        }
        // Never zero or below, since a request that reaches the limit has already returned true.
        // Cutting the append to it also keeps the text within the reserved buffer.
        const std::size_t room = kRequestLimit - connection.request.size();
        connection.request.append(bytes, std::min(room, static_cast<std::size_t>(got)));
        ::explicit_bzero(bytes, sizeof bytes);
        // The whole text is searched, not just the new bytes, since the blank line that ends the
        // head may be split between two reads.
        if (connection.request.find("\r\n\r\n") != std::string::npos || connection.request.size() >= kRequestLimit)
            return true;
    }
}

// Answers one finished request. None means that it was not the redirect and the wait goes on; a
// request for the right path ends the wait, with the code or an exception. Pages are sent before
// closeAll(), which closes this connection too.
std::optional<text::SecretText> RedirectListener::take(Connection& connection, std::string_view state)
{
    const std::string_view request = connection.request;
    if (request.empty())
        return std::nullopt;
    const std::size_t headEnd = request.find("\r\n\r\n");
    const std::size_t lineEnd = request.find("\r\n");
    const std::string_view line = request.substr(0, lineEnd);
    // No end of the head means that the request filled the limit without one.
    if (headEnd == std::string_view::npos || !line.starts_with("GET ")) {
        send(connection.socket, page("400 Bad Request", "This is not a page of Quellix's."));
        return std::nullopt;
    }
    // "GET /?code=x HTTP/1.1" gives "/?code=x".
    const std::string_view target = line.substr(4, line.find(' ', 4) - 4);
    const std::size_t queryStart = std::min(target.find('?'), target.size());
    // The path must match exactly, but another one does no harm to the wait: a browser asking for
    // "/favicon.ico" gets a 404 and the listener goes on.
    if (target.substr(0, queryStart) != path_) {
        send(connection.socket, page("404 Not Found", "This is not a page of Quellix's."));
        return std::nullopt;
    }
    const std::string_view query = target.substr(std::min(queryStart + 1, target.size()));

    // Checked before anything else in the query is believed, so that a stray answer cannot even
    // report a refusal. A missing state compares unequal to every value, an empty one included.
    if (decodedValue(query, "state") != state) {
        send(connection.socket, failurePage("the answer in this page is not the one of Quellix's sign-in"));
        closeAll();
        throw OAuthError(OAuthError::Kind::Forged, "the browser came back with an answer that was not for this "
                                                   "sign-in, so Quellix did not take it");
    }
    // The provider's own words reach the page and the exception only if they are plain text;
    // otherwise the general sentence stands alone.
    if (const std::optional<std::string> error = decodedValue(query, "error")) {
        const std::optional<std::string> description = decodedValue(query, "error_description");
        std::string reason = *error == "access_denied" ? "the sign-in was declined"
                             : isPlainText(*error)     ? "the provider refused the sign-in (" + *error + ")"
                                                       : "the provider refused the sign-in";
        if (description && isPlainText(*description))
            reason += ": " + *description;
        send(connection.socket, failurePage(reason));
        closeAll();
        throw OAuthError(OAuthError::Kind::Denied, reason);
    }
    // Decoded from the raw value straight into the secret text, so that no ordinary string holds a
    // decoded copy of the code.
    const std::optional<std::string_view> raw = queryValue(query, "code");
    text::SecretText code;
    if (!raw || raw->empty() || !formDecode(*raw, code)) {
        send(connection.socket, failurePage("the provider's answer held no code"));
        closeAll();
        throw OAuthError(OAuthError::Kind::BadAnswer, "the browser came back without a sign-in code");
    }
    // This connection is kept for answer(); the rest is closed.
    redirected_ = std::move(connection);
    // If this entry still held the socket's number, closeAll() would close the connection that
    // redirected_ now owns.
    connection = Connection{};
    closeAll();
    return code;
}

// Meant for after waitForCode() has given a code, once the caller knows whether the sign-in
// worked. Without a kept connection, or on a second call, it does nothing.
void RedirectListener::answer(const std::optional<std::string>& failure)
{
    if (redirected_.socket < 0)
        return;
    send(redirected_.socket,
         failure ? failurePage(*failure) : page("200 OK", "Quellix is signed in. You can close this page."));
    close(redirected_);
}

void RedirectListener::close(Connection& connection) noexcept
{
    if (connection.socket >= 0) {
        ::shutdown(connection.socket, SHUT_WR);
        // What the browser sent beyond the request bound is read away first: closing with it
        // unread would reset the connection, and the browser might lose the answer.
        char rest[4096];
        // Bounded to 64 reads of 4096 bytes (256 KiB) and never waiting, so a browser that keeps
        // sending cannot hold up the close.
        for (int reads = 0; reads < 64 && ::recv(connection.socket, rest, sizeof rest, MSG_DONTWAIT) > 0; ++reads) {
        }
        ::explicit_bzero(rest, sizeof rest);
        ::close(connection.socket);
    }
    // Makes a second close() harmless, and tells answer() that there is no one left to answer.
    connection.socket = -1;
    // The redirect's code was in it.
    ::explicit_bzero(connection.request.data(), connection.request.size());
    connection.request.clear();
}

// Leaves redirected_ open, so that its browser can still be answered after the port is given up.
// Calling it again does nothing.
void RedirectListener::closeAll() noexcept
{
    for (Connection& connection : connections_)
        close(connection);
    connections_.clear();
    if (listening_ >= 0)
        ::close(listening_);
    listening_ = -1;
}

} // namespace quellix::signin
