// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/loopback_listener.h"
#include "text/ascii_case.h"
#include "text/percent_encoding.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quellix::test {

// One HTTP answer: the status, the header fields as sent, the body.
struct HttpAnswer {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string body;

    // The first field called `name` (in any case); empty when there is none.
    std::string field(std::string_view name) const
    {
        for (const auto& [fieldName, value] : fields)
            if (text::equalsIgnoringAsciiCase(fieldName, name))
                return value;
        return {};
    }
};

// One HTTP/1.0 request to a test's own server on 127.0.0.1:`port` (nothing else can be asked:
// there is no host to give), with `fields` as "Name: value" lines, answered to the end (the
// server closes the connection). A redirect is given back, not followed. Throws
// std::runtime_error when the server does not answer within 10 s.
inline HttpAnswer loopbackHttp(std::uint16_t port, std::string_view method, std::string_view target,
                               const std::vector<std::string>& fields = {}, std::string_view body = {})
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        throw std::runtime_error("no socket for HTTP");
    const timeval bound{10, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    const sockaddr_in address = loopbackAddress(port);
    std::string request = std::string(method) + " " + std::string(target) +
                          " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n";
    for (const std::string& field : fields)
        request += field + "\r\n";
    if (!body.empty() || method == "POST" || method == "PUT")
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n";
    request += body;
    std::string raw;
    bool sent = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::send(socket, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    char bytes[4096];
    for (ssize_t got; sent && (got = ::recv(socket, bytes, sizeof bytes, 0)) > 0;)
        raw.append(bytes, static_cast<std::size_t>(got));
    ::close(socket);
    const std::size_t headEnd = raw.find("\r\n\r\n");
    if (!sent || !raw.starts_with("HTTP/1.") || headEnd == std::string::npos)
        throw std::runtime_error("no HTTP answer on 127.0.0.1:" + std::to_string(port) + " to " + std::string(method) +
                                 " " + std::string(target));
    HttpAnswer answer;
    answer.status = std::atoi(raw.c_str() + raw.find(' ') + 1);
    answer.body = raw.substr(headEnd + 4);
    for (std::size_t line = raw.find("\r\n") + 2; line < headEnd;) {
        const std::size_t end = raw.find("\r\n", line);
        const std::size_t colon = raw.find(':', line);
        if (colon < end) {
            const std::size_t value = raw.find_first_not_of(' ', colon + 1);
            answer.fields.emplace_back(raw.substr(line, colon - line), raw.substr(value, end - value));
        }
        line = end + 2;
    }
    return answer;
}

// The value of `name` in the query of `address` ("…?a=1&b=2"), as written there (still
// percent-encoded); empty when it is not there.
inline std::string queryValue(std::string_view address, std::string_view name)
{
    const std::size_t query = address.find('?');
    if (query == std::string_view::npos)
        return {};
    for (std::size_t start = query + 1; start <= address.size();) {
        std::size_t end = address.find('&', start);
        if (end == std::string_view::npos)
            end = address.size();
        const std::string_view pair = address.substr(start, end - start);
        if (pair.starts_with(name) && pair.size() > name.size() && pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
        start = end + 1;
    }
    return {};
}

} // namespace quellix::test
