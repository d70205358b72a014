// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/certificate_check.h"

#include "support/command_output.h"
#include "support/file_bytes.h"
#include "support/openssl_fingerprint.h"
#include "support/temp_folder.h"
#include "support/test_authority.h"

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
    const CommandOutput made = commandOutput({"openssl",
                                              "req",
                                              "-x509",
                                              "-newkey",
                                              "ec",
                                              "-pkeyopt",
                                              "ec_paramgen_curve:prime256v1",
                                              "-nodes",
                                              "-keyout",
                                              folder.file("key.pem"),
                                              "-out",
                                              folder.file("cert.der"),
                                              "-outform",
                                              "DER",
                                              "-days",
                                              "2",
                                              "-subj",
                                              "/CN=quellix test",
                                              "-addext",
                                              "subjectAltName=" + names});
    EXPECT_EQ(made.exitCode, 0) << made.text;
    return test::readFileBytes(folder.file("cert.der"));
}

TEST(CertificateCheck, FingerprintIsTheOneOpensslShows)
{
    const TempFolder folder;
    const std::string der = selfSignedCertificate(folder, "DNS:localhost");
    const std::string expected = test::opensslFingerprint(folder.file("cert.der"), "DER");
    // 32 bytes at two hex digits each, with a separator between neighbours, make 32 * 3 - 1 = 95
    // characters. Checking the length first keeps an empty or shortened answer from openssl from
    // matching an equally empty fingerprint.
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
        EXPECT_EQ(verdict.fingerprint, test::opensslFingerprint(folder.file("cert.der"), "DER"));
        EXPECT_FALSE(verdict.reason.empty());
        // A sentence that a message goes on after: no blank at its end.
        EXPECT_NE(verdict.reason.back(), ' ') << "\"" << verdict.reason << "\"";
    }
}

TEST(CertificateCheck, ChainsThatCannotBeCheckedAreNotTrusted)
{
    struct Case {
        const char* what;
        std::vector<std::string> chain;
        // False only for the chain without a certificate. The fingerprint is taken over the bytes
        // as they come, so bytes that do not parse have one, and so does a certificate of zero
        // bytes.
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

TEST(CertificateCheck, AChainFromAnAuthorityTheSystemTrustsIsTrustedForTheNamesItNamesOnly)
{
    // An authority of the test's own, put in place of the system's bundle in a child with a
    // mount namespace of its own: the chain and the host name are then what decides.
    const TempFolder folder;
    const test::TestAuthority made(folder);
    const std::string bundle = made.authorityPem();
    const std::string server = test::readFileBytes(folder.file("server.der"));
    const std::string authority = test::readFileBytes(folder.file("ca.der"));

    struct Case {
        const char* what;
        std::vector<std::string> chain;
        const char* host;
        bool trusted;
    };
    const std::vector<Case> cases = {
        {"its name", {server}, "mail.example.test", true},
        {"its name with the authority sent along", {server, authority}, "mail.example.test", true},
        {"its address", {server}, "127.0.0.1", true},
        {"another name", {server}, "other.example.test", false},
        {"a name it ends in", {server}, "example.test", false},
        {"another address", {server}, "127.0.0.2", false},
        {"the authority's own certificate", {authority}, "mail.example.test", false},
    };
    const std::string report = test::reportTrustingOnly(bundle, [&] {
        std::string verdicts;
        for (const Case& c : cases) {
            const CertificateVerdict verdict = checkCertificateChain(c.chain, c.host);
            verdicts += std::string(c.what) + (verdict.trusted ? ": trusted" : ": not trusted");
            if (!verdict.trusted && verdict.reason.empty())
                verdicts += " without a reason";
            verdicts += "\n";
        }
        return verdicts;
    });
    std::string expected;
    for (const Case& c : cases)
        expected += std::string(c.what) + (c.trusted ? ": trusted\n" : ": not trusted\n");
    EXPECT_EQ(report, expected);
}

} // namespace
} // namespace quellix::imap
