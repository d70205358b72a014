// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/file_bytes.h"
#include "support/session_child.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace quellix::test {

// openssl s_server on 127.0.0.1 as a small HTTPS server: "GET /NAME" is answered 200 with the
// file NAME of `folder` (as text/plain, or text/html for a name ending in .html), over TLS with
// the certificate `certificate` and its key `key` (PEM files). It is stopped with the object.
class HttpsFileServer {
public:
    HttpsFileServer(const std::string& folder, const std::string& certificate, const std::string& key)
        : log_(folder + "/s_server.log")
    {
        const pid_t child = forkIntoOwnSession();
        if (child < 0)
            throw std::runtime_error("fork for openssl s_server failed");
        if (child == 0) {
            const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
            if (::chdir(folder.c_str()) != 0)
                ::_exit(126);
            ::execlp("openssl", "openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", certificate.c_str(), "-key",
                     key.c_str(), "-WWW", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        server_ = child;
        for (int attempt = 0; attempt < 500 && port_ == 0; ++attempt) {
            const std::string log = readFileBytes(log_);
            if (const std::size_t at = log.find("ACCEPT 127.0.0.1:"); at != std::string::npos)
                port_ = static_cast<std::uint16_t>(std::atoi(log.c_str() + at + 17));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (port_ == 0) {
            stopSessionLeader(server_);
            throw std::runtime_error("openssl s_server did not start: " + readFileBytes(log_));
        }
    }
    HttpsFileServer(const HttpsFileServer&) = delete;
    HttpsFileServer& operator=(const HttpsFileServer&) = delete;
    ~HttpsFileServer() { stopSessionLeader(server_); }

    std::uint16_t port() const { return port_; }

private:
    std::string log_;
    pid_t server_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace quellix::test
