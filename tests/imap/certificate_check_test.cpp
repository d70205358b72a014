// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/certificate_check.h"

#include "support/command_output.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quellix::imap {
namespace {

using test::CommandOutput;
using test::commandOutput;
using test::TempFolder;

// A self-signed certificate for `names` (subjectAltName form), made by openssl, as DER.
std::string selfSignedCertificate(const TempFolder& folder, const std::string& names)
{
    const CommandOutput made = commandOutput(
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         folder.file("key.pem"), "-out", folder.file("cert.der"), "-outform", "DER", "-days", "2", "-subj",
         "/CN=quellix test", "-addext", "subjectAltName=" + names});
    EXPECT_EQ(made.exitCode, 0) << made.text;
    return test::readFileBytes(folder.file("cert.der"));
}

// What openssl gives as the certificate's fingerprint, after "Fingerprint=".
std::string opensslFingerprint(const TempFolder& folder)
{
    const CommandOutput shown = commandOutput(
        {"openssl", "x509", "-inform", "DER", "-in", folder.file("cert.der"), "-noout", "-fingerprint", "-sha256"});
    EXPECT_EQ(shown.exitCode, 0) << shown.text;
    const std::size_t at = shown.text.find('=');
    std::string fingerprint = at == std::string::npos ? std::string() : shown.text.substr(at + 1);
    while (!fingerprint.empty() && (fingerprint.back() == '\n' || fingerprint.back() == '\r'))
        fingerprint.pop_back();
    return fingerprint;
}

TEST(CertificateCheck, FingerprintIsTheOneOpensslShows)
{
    const TempFolder folder;
    const std::string der = selfSignedCertificate(folder, "DNS:localhost");
    const std::string expected = opensslFingerprint(folder);
    ASSERT_EQ(expected.size(), 32u * 3 - 1) << expected;
    EXPECT_EQ(certificateFingerprint(der), expected);
}

TEST(CertificateCheck, SelfSignedCertificateIsNotTrustedWhateverTheName)
{
    struct Case {
        const char* names;
        const char* host;
    };
    const Case cases[] = {
        {"DNS:localhost", "localhost"},
        {"IP:127.0.0.1", "127.0.0.1"},
        {"DNS:mail.example.org", "127.0.0.1"},
        {"IP:::1", "[::1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.names) + " for " + c.host);
        const TempFolder folder;
        const std::string der = selfSignedCertificate(folder, c.names);
        const std::vector<std::string> chain{der};
        const CertificateVerdict verdict = checkCertificateChain(chain, c.host);
        EXPECT_FALSE(verdict.trusted);
        EXPECT_EQ(verdict.fingerprint, opensslFingerprint(folder));
        EXPECT_FALSE(verdict.reason.empty());
    }
}

TEST(CertificateCheck, ChainsThatCannotBeCheckedAreNotTrusted)
{
    struct Case {
        const char* what;
        std::vector<std::string> chain;
        bool hasFingerprint;
    };
    const Case cases[] = {
        {"no certificate", {}, false},
        {"bytes that are no certificate", {std::string("not a certificate")}, true},
        {"an empty certificate", {std::string()}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CertificateVerdict verdict = checkCertificateChain(c.chain, "localhost");
        EXPECT_FALSE(verdict.trusted);
        EXPECT_FALSE(verdict.reason.empty());
        EXPECT_EQ(!verdict.fingerprint.empty(), c.hasFingerprint);
    }
}

} // namespace
} // namespace quellix::imap
