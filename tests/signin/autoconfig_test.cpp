// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/autoconfig_addresses.h"
#include "signin/autoconfig_document.h"

#include "support/file_bytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quellix::signin {
namespace {

using ::testing::HasSubstr;

// Checks the two halves of autoconfiguration apart from any fetching: which addresses a mail
// address leads to, and what readAutoconfig takes from a document or why it refuses one. Documents
// come from fixture files or are assembled by withServer around the elements a case is about.
// Refusals are compared as whole messages, so rewording one in the program means changing it here
// too.
std::string fixture(const std::string& name)
{
    // The macro and the literal after it are joined by the compiler before `name` is added, so the
    // macro has to be a string literal.
    return test::readFileBytes(QUELLIX_TEST_FIXTURES "/autoconfig/" + name);
}

// Why readAutoconfig refused `document`, or "accepted".
std::string refusal(const std::string& document)
{
    try {
        // The result is dropped, as only the outcome matters. An exception of another type is not
        // caught here and fails the test.
        readAutoconfig(document, "ann@example.com");
    } catch (const AutoconfigError& error) {
        return error.what();
    }
    return "accepted";
}

// A document with one IMAP server of these elements.
std::string withServer(const std::string& elements)
{
    // Closes every element it opens, so a fault in the result comes from `elements` alone.
    return R"(<clientConfig version="1.1"><emailProvider id="example.com"><incomingServer type="imap">)" + elements +
           "</incomingServer></emailProvider></clientConfig>";
}

TEST(AutoconfigAddresses, AskTheAutoconfigHostThenTheDomainsWellKnownAddress)
{
    // The domain is lower-cased where it serves as a host, but the query repeats the address as
    // typed. Its '+' must become %2B, because servers commonly read a bare '+' in a query as a
    // space.
    EXPECT_EQ(autoconfigAddresses("Ann.Lee+mail@Example.COM"),
              (std::vector<std::string>{
                  "https://autoconfig.example.com/mail/config-v1.1.xml?emailaddress=Ann.Lee%2Bmail%40Example.COM",
                  "https://example.com/.well-known/autoconfig/mail/config-v1.1.xml"}));
    // An address that could put a path, a query or a space into the host yields no address to ask,
    // not a repaired one.
    for (const char* address : {"ann", "ann@", "@example.com", "ann@example.com/x?y", "ann@exam ple.com", ""})
        EXPECT_TRUE(autoconfigAddresses(address).empty()) << address;
}

TEST(ReadAutoconfig, TakesTheFirstImapServerWithTheAddressInItsPlaceholders)
{
    const struct {
        const char* file;
        // The expected result by position: security, host, port, user, and whether the server asks
        // for OAuth2. The user is empty for plain.xml.
        AutoconfigServer server;
    } cases[] = {
        {"good.xml", {imap::Security::Tls, "imap.example.com", 993, "ann", false}},
        {"oauth2.xml", {imap::Security::Tls, "imap.example.com", 993, "ann@example.com", true}},
        {"starttls.xml", {imap::Security::StartTls, "mail.example.com", 143, "ann.lee", false}},
        // The server without TLS elsewhere is passed over for the one on this computer.
        {"plain.xml", {imap::Security::Plain, "127.0.0.1", 10143, "", false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readAutoconfig(fixture(c.file), "ann@example.com"), c.server) << c.file;
}

TEST(ReadAutoconfig, RefusesADocumentThatGivesNoUsableImapServerSayingWhy)
{
    // Complete by itself, so a case that appends a second <hostname> or <username> fails for the
    // repetition and nothing else.
    const std::string ssl = "<hostname>imap.example.com</hostname><port>993</port><socketType>SSL</socketType>";
    // Each document has one fault, so its message does not depend on which check runs first. The
    // port cases include 65536, the first number too large.
    const struct {
        std::string document;
        std::string refusal;
    } cases[] = {
        {fixture("damaged.xml"), "not well-formed XML: mismatched tag on line 9"},
        {fixture("no-imap.xml"), "the document names no IMAP server"},
        {"", "the document is empty"},
        {" \n", "the document is empty"},
        {"imap.example.com:993", "not well-formed XML: syntax error on line 1"},
        {"<html><body>Not found</body></html>", "the document is no autoconfiguration (<clientConfig>) but <html>"},
        {withServer("<port>993</port><socketType>SSL</socketType>"), "the IMAP server has no <hostname>"},
        {withServer("<hostname>imap.example.com</hostname><socketType>SSL</socketType>"),
         "the IMAP server has no <port>"},
        {withServer("<hostname>imap.example.com</hostname><port>993</port>"), "the IMAP server has no <socketType>"},
        {withServer(ssl + "<hostname>other.example.com</hostname>"), "the IMAP server gives <hostname> twice"},
        {withServer(ssl + "<username>a</username><username>b</username>"), "the IMAP server gives <username> twice"},
        {withServer("<hostname>imap.example.com/x</hostname><port>993</port><socketType>SSL</socketType>"),
         "the IMAP server's <hostname> \"imap.example.com/x\" is no host name"},
        {withServer("<hostname>imap.example.com</hostname><port>99x</port><socketType>SSL</socketType>"),
         "the IMAP server's <port> \"99x\" is no port from 1 to 65535"},
        {withServer("<hostname>imap.example.com</hostname><port>65536</port><socketType>SSL</socketType>"),
         "the IMAP server's <port> \"65536\" is no port from 1 to 65535"},
        {withServer("<hostname>imap.example.com</hostname><port>993</port><socketType>TLS1.3</socketType>"),
         "the IMAP server's <socketType> \"TLS1.3\" is not SSL, STARTTLS or plain"},
        {withServer("<hostname>imap.<b>example</b>.com</hostname><port>993</port><socketType>SSL</socketType>"),
         "<hostname> of the IMAP server holds an element"},
        {withServer("<hostname>imap.example.com</hostname><port>143</port><socketType>plain</socketType>"),
         "the document offers IMAP only without TLS, to imap.example.com"},
        // Entities defined in a document type could make a small document grow without bound.
        {"<!DOCTYPE clientConfig [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>" + withServer(ssl),
         "the document holds a document type declaration"},
        {withServer(ssl) + std::string(kAutoconfigMaxBytes, ' '), "the document is larger than 128 KiB"},
    };
    // Only the first 200 characters are printed, since one of these documents is larger than 128
    // KiB.
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.document), c.refusal) << c.document.substr(0, 200);
    // The largest document read.
    const std::string largest = withServer(ssl);
    // Padded with spaces to exactly kAutoconfigMaxBytes: a document of 300 bytes would get that
    // limit less 300. Blanks after the root element are allowed in XML, so the size is all this
    // tests.
    EXPECT_EQ(refusal(largest + std::string(kAutoconfigMaxBytes - largest.size(), ' ')), "accepted");
}

} // namespace
} // namespace quellix::signin
