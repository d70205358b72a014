// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/loopback_listener.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quellix::test {

// An HTTP server of the test's own on 127.0.0.1, for answers a test scripts: each request
// (head and body, as received) is handed to `answer`, whose bytes go back whole before the
// connection closes. Connections are served one after another on a thread of the server's
// own; one that sends no whole request within 10 s is closed, and the thread ends with the
// object.
class ScriptedHttpServer {
public:
    using Answer = std::function<std::string(const std::string& request)>;

    explicit ScriptedHttpServer(Answer answer) : answer_(std::move(answer))
    {
        const LoopbackListener listener = listenOnLoopback("scripted HTTP server");
        listening_ = listener.socket;
        port_ = listener.port;
        thread_ = std::thread([this] { serve(); });
    }

    ~ScriptedHttpServer()
    {
        stopping_ = true;
        ::shutdown(listening_, SHUT_RDWR);
        thread_.join();
        ::close(listening_);
    }

    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Every request received so far, in order.
    std::vector<std::string> requests() const
    {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

    // An answer of `status` with `body` and any more header lines in `fields`.
    static std::string reply(int status, const std::string& body, const std::string& fields = {})
    {
        return "HTTP/1.1 " + std::to_string(status) + " Scripted\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n" + fields + "\r\n" + body;
    }

private:
    void serve()
    {
        while (!stopping_) {
            pollfd waiting{listening_, POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0)
                continue;
            const int client = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            if (const std::string request = readRequest(client); !request.empty()) {
                {
                    const std::lock_guard lock(mutex_);
                    requests_.push_back(request);
                }
                const std::string bytes = answer_(request);
                for (std::size_t sent = 0; sent < bytes.size();) {
                    const ssize_t wrote = ::send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                    if (wrote <= 0)
                        break;
                    sent += static_cast<std::size_t>(wrote);
                }
            }
            ::close(client);
        }
    }

    // The head and, as its Content-Length says, the body; empty when it does not come whole.
    std::string readRequest(int client) const
    {
        std::string request;
        for (int waited = 0; waited < 100 && !stopping_; ++waited) {
            const std::size_t headEnd = request.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const std::size_t length = request.find("Content-Length: ");
                const std::size_t bodySize = length < headEnd ? std::strtoul(request.c_str() + length + 16, nullptr, 10)
                                                              : 0;
                if (request.size() >= headEnd + 4 + bodySize)
                    return request;
            }
            pollfd readable{client, POLLIN, 0};
            if (::poll(&readable, 1, 100) <= 0)
                continue;
            char bytes[4096];
            const ssize_t got = ::recv(client, bytes, sizeof bytes, 0);
            if (got <= 0)
                return {};
            request.append(bytes, static_cast<std::size_t>(got));
        }
        return {};
    }

    Answer answer_;
    int listening_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace quellix::test
