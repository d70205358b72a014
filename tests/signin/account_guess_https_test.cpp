// SPDX-License-Identifier: GPL-3.0-or-later
// The account guess asking a domain's autoconfiguration documents through the program's own
// HTTPS fetch, from a local HTTPS server whose certificate a test authority signed.
#include "signin/account_guess.h"
#include "signin/document_fetch.h"

#include "support/file_bytes.h"
#include "support/https_file_server.h"
#include "support/temp_folder.h"
#include "support/test_authority.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quellix::signin {
namespace {

const std::string kFirst = "https://autoconfig.example.test/mail/config-v1.1.xml?emailaddress=ann%40example.test";
const std::string kSecond = "https://example.test/.well-known/autoconfig/mail/config-v1.1.xml";

// The test's name service: both of the domain's hosts are the local server.
std::string onTheLocalServer(const std::string& url, std::uint16_t port)
{
    const std::string local = "https://127.0.0.1:" + std::to_string(port) + "/";
    for (const std::string host : {"https://autoconfig.example.test/", "https://example.test/"}) {
        if (url.starts_with(host))
            return local + url.substr(host.size());
    }
    return url;
}

// What the guess found, in a line, and the documents it passed over.
std::string guessed(std::uint16_t port)
{
    const DocumentFetch fetch = [port](const std::string& url) { return fetchDocument(onTheLocalServer(url, port)); };
    const AccountGuessing guessing = guessAccount("ann@example.test", ProviderCatalog{}, fetch);
    std::string report;
    if (guessing.guess) {
        const imap::AccountAddress& address = guessing.guess->address;
        report += address.user + " at " + address.host + ":" + std::to_string(address.port) + " from " +
                  guessing.guess->source + "\n";
    }
    for (const std::string& refusal : guessing.refusals)
        report += "passed over " + refusal.substr(0, refusal.find(": ")) + "\n";
    return report.empty() ? "nothing\n" : report;
}

std::string document(const std::string& host)
{
    return R"(<?xml version="1.0"?><clientConfig version="1.1"><emailProvider id="example.test">)"
           R"(<incomingServer type="imap"><hostname>)" +
           host +
           "</hostname><port>993</port><socketType>SSL</socketType><username>%EMAILLOCALPART%</username>"
           "</incomingServer></emailProvider></clientConfig>";
}

TEST(GuessAccountOverHttps, ReadsTheFirstDocumentTheDomainServesAndTrustsOnlyTheSystemsAuthorities)
{
    const test::TempFolder folder;
    const test::TestAuthority authority(folder);
    const std::string site = folder.file("site");
    std::filesystem::create_directories(site + "/mail");
    std::filesystem::create_directories(site + "/.well-known/autoconfig/mail");
    // The server answers a file of the request's whole path, its query too.
    test::writeFileBytes(site + "/.well-known/autoconfig/mail/config-v1.1.xml", document("imap.example.test"));
    const test::HttpsFileServer server(site, authority.file("server.pem"), authority.file("server.key"));

    // A certificate no authority of the system vouches for: nothing is read from it.
    EXPECT_EQ(guessed(server.port()), "nothing\n");

    const std::string report = test::reportTrustingOnly(authority.authorityPem(), [&] {
        // Nothing at the first address (the server answers with an error text), the document at
        // the second.
        std::string text = guessed(server.port());
        test::writeFileBytes(site + "/mail/config-v1.1.xml?emailaddress=ann%40example.test",
                             document("first.example.test"));
        return text + guessed(server.port());
    });
    EXPECT_EQ(report, "ann at imap.example.test:993 from " + kSecond + "\npassed over " + kFirst + "\n" +
                          "ann at first.example.test:993 from " + kFirst + "\n");
}

} // namespace
} // namespace quellix::signin
