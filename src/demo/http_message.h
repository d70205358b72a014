// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Just enough HTTP/1.1 for the demo site: one request per connection, bodies only by
// Content-Length, every answer closing the connection.
namespace quellix::demo {

struct HttpRequest {
    std::string method;
    std::string path;                  // the target up to "?"
    std::string query;                 // the target after "?", without it
    std::string contentType;           // the media type, lower case, without parameters
    std::optional<std::string> host;   // the Host header's value, when there is one
    std::optional<std::string> origin; // the Origin header's value, when there is one
    std::string body;
};

struct HttpResponse {
    int status = 200;
    std::string contentType; // none when empty
    std::string body;
    std::string location; // the Location header of a redirect, none when empty
    std::string allow;    // the Allow header of a 405, none when empty
};

// The response's bytes: status line, headers (Content-Length, Connection: close, and
// Cache-Control: no-store, so the browser always shows the mailbox as it is now), body.
std::string serializeResponse(const HttpResponse& response);

// A short plain-text answer for a status of failure, such as 404.
HttpResponse errorResponse(int status);

// Reads one request from the bytes of a connection as they come, within fixed bounds.
class RequestReader {
public:
    static constexpr std::size_t kMaxHeadBytes = 16 * 1024;
    static constexpr std::size_t kMaxBodyBytes = 64 * 1024;

    enum class State { Incomplete, Complete, Failed };

    // Adds the next bytes. Once Complete or Failed, further bytes are ignored. Bytes past the
    // end of the request are ignored too: there is one request per connection.
    State feed(std::string_view bytes);

    State state() const noexcept { return state_; }
    // Valid once Complete.
    const HttpRequest& request() const noexcept { return request_; }
    // Once Failed: 400 (malformed, or a second Host or Origin), 413 (body too large),
    // 431 (head too large), 501 (a transfer coding) or 505 (not HTTP/1.x).
    int failureStatus() const noexcept { return failureStatus_; }

private:
    State fail(int status);
    State parseHead(std::string_view head);

    State state_ = State::Incomplete;
    std::string buffer_;
    std::size_t bodyStart_ = 0; // set once the head has been read
    std::size_t bodyLength_ = 0;
    HttpRequest request_;
    int failureStatus_ = 0;
};

// The fields of an application/x-www-form-urlencoded text (also a query string) in order,
// "+" and percent escapes decoded; nullopt when a percent escape is malformed.
std::optional<std::vector<std::pair<std::string, std::string>>> parseForm(std::string_view text);

} // namespace quellix::demo
