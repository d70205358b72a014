// SPDX-License-Identifier: GPL-3.0-or-later
// The session speaks TLS 1.2 or later only: against a server that offers TLS 1.0 or 1.1 (an
// openssl s_server on loopback) it fails before the password goes out.
#include "imap/imap_session.h"

#include "support/command_output.h"
#include "support/file_bytes.h"
#include "support/openssl_fingerprint.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

namespace quellix::imap {
namespace {

// openssl s_server on 127.0.0.1 offering one old TLS version, which greets each client as an
// IMAP server would and writes what it receives to a file. It serves one connection and is
// ended with the object.
class OldTlsServer {
public:
    OldTlsServer(const test::TempFolder& folder, const std::string& versionOption) : log_(folder.file("s_server.log"))
    {
        const test::CommandOutput made = test::commandOutput({"openssl", "req", "-x509", "-newkey", "rsa:2048",
                                                              "-nodes", "-keyout", folder.file("key.pem"), "-out",
                                                              folder.file("cert.pem"), "-days", "2", "-subj",
                                                              "/CN=localhost"});
        if (made.exitCode != 0)
            throw std::runtime_error("openssl could not make a certificate: " + made.text);
        certificate_ = folder.file("cert.pem");
        int input[2];
        if (::pipe(input) != 0)
            throw std::runtime_error("no pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(input[0], 0);
            const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(out, 2);
            const std::string key = folder.file("key.pem");
            // Old versions need the oldest security level to be offered at all.
            ::execlp("openssl", "openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", certificate_.c_str(), "-key",
                     key.c_str(), versionOption.c_str(), "-cipher", "DEFAULT@SECLEVEL=0", "-naccept", "1", "-crlf",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        greeting_ = input[1];
        // What it sends each client once the handshake is done, as an IMAP server greets.
        const std::string greeting = "* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] old TLS ready\n";
        (void)!::write(greeting_, greeting.data(), greeting.size());
        for (int attempt = 0; attempt < 500 && port_ == 0; ++attempt) {
            const std::string log = test::readFileBytes(log_);
            if (const std::size_t at = log.find("ACCEPT 127.0.0.1:"); at != std::string::npos)
                port_ = static_cast<std::uint16_t>(std::stoul(log.substr(at + 17)));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (port_ == 0)
            throw std::runtime_error("openssl s_server did not start: " + test::readFileBytes(log_));
    }
    OldTlsServer(const OldTlsServer&) = delete;
    OldTlsServer& operator=(const OldTlsServer&) = delete;
    ~OldTlsServer()
    {
        ::close(greeting_);
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

    std::uint16_t port() const { return port_; }
    const std::string& certificate() const { return certificate_; }
    // What it reported: the handshake and every line a client sent.
    std::string log() const { return test::readFileBytes(log_); }

private:
    std::string log_;
    std::string certificate_;
    pid_t pid_ = -1;
    int greeting_ = -1;
    std::uint16_t port_ = 0;
};

TEST(TlsVersion, ServerOfferingOnlyTls10Or11GetsNoPassword)
{
    for (const char* version : {"-tls1", "-tls1_1"}) {
        SCOPED_TRACE(version);
        const test::TempFolder folder;
        OldTlsServer server(folder, version);
        SessionOptions options;
        options.address = {Security::Tls, "tester", "127.0.0.1", server.port(), "INBOX"};
        options.password = "secret-password";
        // Its certificate is accepted, so that only the version stands in the way.
        options.acceptedFingerprint = test::opensslFingerprint(server.certificate());
        options.timeout = std::chrono::seconds(5);
        try {
            ImapSession session(options);
            FAIL() << "a session over an old TLS opened";
        } catch (const ImapError& error) {
            EXPECT_EQ(error.failure(), ImapFailure::Tls) << error.what();
            EXPECT_NE(std::string(error.what()).find("TLS 1.2"), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("127.0.0.1:" + std::to_string(server.port())), std::string::npos)
                << error.what();
        }
        const std::string log = server.log();
        EXPECT_EQ(log.find("LOGIN"), std::string::npos) << log;
        EXPECT_EQ(log.find("secret-password"), std::string::npos) << log;
    }
}

} // namespace
} // namespace quellix::imap
