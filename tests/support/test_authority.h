// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/child_process.h"
#include "support/command_output.h"
#include "support/file_bytes.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quellix::test {

// A certificate authority of the test's own, made by openssl in `folder`: ca.pem (and ca.der),
// and a server certificate it signed for the subjectAltName `names` (server.pem, server.der,
// its key server.key).
class TestAuthority {
public:
    explicit TestAuthority(const TempFolder& folder, const std::string& names = "DNS:mail.example.test,IP:127.0.0.1")
        : folder_(folder)
    {
        openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                 folder.file("ca.key"), "-out", folder.file("ca.pem"), "-days", "2", "-subj",
                 "/CN=Quellix test authority", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                 "keyUsage=critical,keyCertSign"});
        openssl({"req",
                 "-newkey",
                 "ec",
                 "-pkeyopt",
                 "ec_paramgen_curve:prime256v1",
                 "-nodes",
                 "-keyout",
                 folder.file("server.key"),
                 "-out",
                 folder.file("server.pem"),
                 "-days",
                 "2",
                 "-subj",
                 "/CN=quellix test server",
                 "-CA",
                 folder.file("ca.pem"),
                 "-CAkey",
                 folder.file("ca.key"),
                 "-addext",
                 "subjectAltName=" + names});
        openssl({"x509", "-in", folder.file("server.pem"), "-out", folder.file("server.der"), "-outform", "DER"});
        openssl({"x509", "-in", folder.file("ca.pem"), "-out", folder.file("ca.der"), "-outform", "DER"});
    }

    std::string authorityPem() const { return readFileBytes(folder_.file("ca.pem")); }
    std::string file(const std::string& name) const { return folder_.file(name); }

private:
    static void openssl(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command{"openssl"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const CommandOutput ran = commandOutput(command);
        if (ran.exitCode != 0)
            throw std::runtime_error("openssl failed: " + ran.text);
    }

    const TempFolder& folder_;
};

// Runs `body` in a forked child whose system certificate authorities (Debian's
// /etc/ssl/certs, which GnuTLS and libcurl read) are the PEM `bundle` alone, in a mount
// namespace of the child's own, and gives what it reported (or why it could not run).
inline std::string reportTrustingOnly(const std::string& bundle, const std::function<std::string()>& body)
{
    return reportFromChild([&]() -> std::string {
        if (std::string why = enterOwnMountNamespace(); !why.empty())
            return "no mount namespace: " + why;
        if (::mount("quellix-test", "/etc/ssl/certs", "tmpfs", 0, "mode=0755") != 0)
            return "no tmpfs over the system's authorities";
        const int fd = ::open("/etc/ssl/certs/ca-certificates.crt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const bool written = fd >= 0 &&
                             ::write(fd, bundle.data(), bundle.size()) == static_cast<ssize_t>(bundle.size());
        if (fd >= 0)
            ::close(fd);
        if (!written)
            return "the test authority could not be written";
        return body();
    });
}

} // namespace quellix::test
