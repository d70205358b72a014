// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/account_guess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quellix::signin {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Checks how guessAccount turns a mail address into IMAP settings without touching a network. A
// small hand-built provider catalog is consulted first, and FakeWeb stands in for the web with a
// map from address to document. The tests pass FakeWeb's fetch function to guessAccount, then
// compare the guess, the refusals and the recorded list of addresses asked. That record is what
// shows the order of the requests, and that none was made where a provider or a malformed address
// settles the matter.
const std::string kFirst = "https://autoconfig.example.com/mail/config-v1.1.xml?emailaddress=ann%40example.com";
const std::string kSecond = "https://example.com/.well-known/autoconfig/mail/config-v1.1.xml";

// The web as a test lays it out: documents by address, and the addresses asked for in order.
struct FakeWeb {
    // Looked up by the exact text of the address, so a key must include the query and its %40, as
    // kFirst does.
    std::map<std::string, std::string> documents;
    // Never cleared here: it gathers the requests of every guess made with the same FakeWeb.
    std::vector<std::string> asked;

    // The returned function keeps a pointer to this object, so the FakeWeb must outlive each call
    // of it. An address without a document gives nullopt, which is how a test says that nothing
    // was found there.
    DocumentFetch fetch()
    {
        return [this](const std::string& url) -> std::optional<std::string> {
            // Recorded before the lookup, so an address without a document counts as asked too.
            asked.push_back(url);
            const auto found = documents.find(url);
            // The explicit optional gives both branches one common type; nullopt and a plain
            // string have none.
            return found == documents.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
    }
};

// The port is 993 whatever the socket type, which is why the STARTTLS case below expects 993 as
// well. Put further elements of the server into `extra` as raw XML; nothing is escaped.
std::string document(const std::string& host, const std::string& socketType, const std::string& extra = "")
{
    return R"(<clientConfig version="1.1"><emailProvider id="example.com"><incomingServer type="imap"><hostname>)" +
           host + "</hostname><port>993</port><socketType>" + socketType + "</socketType>" + extra +
           "</incomingServer></emailProvider></clientConfig>";
}

// Two providers that differ where the guess could go wrong: office leaves port and security at
// their defaults and has OAuth settings, plain sets both and has none.
ProviderCatalog someProviders()
{
    ProviderCatalog catalog;
    Provider office;
    office.id = "office";
    office.name = "Office Mail";
    office.domains = {"office.example"};
    office.host = "imap.office.example";
    // Filled by position, so reordering the members of OAuthSettings would silently change what
    // these texts mean.
    office.oauth2 = OAuthSettings{"https://login.office.example/auth",
                                  "https://login.office.example/token",
                                  {"imap"},
                                  "client-7",
                                  imap::Authentication::XOAuth2,
                                  "",
                                  ""};
    Provider plain;
    plain.id = "plain";
    plain.name = "Plain Mail";
    plain.domains = {"plain.example"};
    plain.host = "imap.plain.example";
    plain.port = 143;
    plain.security = imap::Security::StartTls;
    // The tests reach the office provider as providers[0], so it has to stay first.
    catalog.providers = {office, plain};
    return catalog;
}

TEST(GuessAccount, AProviderThatKnowsTheDomainIsAskedBeforeAnyDocument)
{
    const ProviderCatalog providers = someProviders();
    FakeWeb web;
    // The blanks and the newline around the address are dropped. Its capitals stay in the user
    // name below, yet "Office.Example" still matches the listed "office.example".
    const AccountGuessing office = guessAccount("  Ann@Office.Example\n", providers, web.fetch());
    ASSERT_TRUE(office.guess.has_value());
    // TLS and port 993 come from Provider's defaults, as someProviders sets neither for office.
    EXPECT_EQ(office.guess->address,
              (imap::AccountAddress{imap::Security::Tls, "Ann@Office.Example", "imap.office.example", 993, "INBOX"}));
    EXPECT_EQ(office.guess->oauth2, providers.providers[0].oauth2);
    // A guess from the catalog names the provider as its source; one from a document names the
    // document's address.
    EXPECT_EQ(office.guess->source, "Office Mail");

    const AccountGuessing plain = guessAccount("bob@plain.example", providers, web.fetch());
    ASSERT_TRUE(plain.guess.has_value());
    EXPECT_EQ(plain.guess->address, (imap::AccountAddress{imap::Security::StartTls, "bob@plain.example",
                                                          "imap.plain.example", 143, "INBOX"}));
    EXPECT_FALSE(plain.guess->oauth2.has_value());
    // Both guesses used this one web, so an empty list covers the two of them.
    EXPECT_TRUE(web.asked.empty());
}

TEST(GuessAccount, AsksTheDomainsTwoAddressesInOrderUntilOneGivesAServer)
{
    const ProviderCatalog providers = someProviders();
    {
        FakeWeb web;
        // The placeholder becomes the part before the '@', so the user is "ann" and not the whole
        // address.
        web.documents[kFirst] = document("imap.example.com", "SSL", "<username>%EMAILLOCALPART%</username>");
        // Usable too, so that asking kFirst alone shows the search ending at the first server
        // found, not for want of a second document.
        web.documents[kSecond] = document("second.example.com", "SSL");
        const AccountGuessing first = guessAccount("ann@example.com", providers, web.fetch());
        ASSERT_TRUE(first.guess.has_value());
        EXPECT_EQ(first.guess->address,
                  (imap::AccountAddress{imap::Security::Tls, "ann", "imap.example.com", 993, "INBOX"}));
        EXPECT_FALSE(first.guess->oauth2.has_value());
        EXPECT_EQ(first.guess->source, kFirst);
        EXPECT_THAT(web.asked, ElementsAre(kFirst));
    }
    {
        // Nothing at the first address, a document that gives no usable server at the second.
        FakeWeb web;
        // Without TLS a server is not accepted on another host, so this well-formed document still
        // gives no guess.
        web.documents[kSecond] = document("imap.example.com", "plain");
        const AccountGuessing none = guessAccount("ann@example.com", providers, web.fetch());
        EXPECT_FALSE(none.guess.has_value());
        EXPECT_THAT(web.asked, ElementsAre(kFirst, kSecond));
        // One refusal for two addresses asked: an address with no document at all leaves no entry,
        // only a document that was read and rejected does.
        EXPECT_THAT(none.refusals,
                    ElementsAre(kSecond + ": the document offers IMAP only without TLS, to imap.example.com"));
    }
    {
        FakeWeb web;
        // A web page where the document should be is a refusal, not the end of the search: the
        // second address is still asked.
        web.documents[kFirst] = "<html>Not here</html>";
        web.documents[kSecond] = document("mail.example.com", "STARTTLS");
        const AccountGuessing second = guessAccount("ann@example.com", providers, web.fetch());
        ASSERT_TRUE(second.guess.has_value());
        // This document has no <username>, so the whole mail address becomes the user.
        EXPECT_EQ(second.guess->address, (imap::AccountAddress{imap::Security::StartTls, "ann@example.com",
                                                               "mail.example.com", 993, "INBOX"}));
        EXPECT_EQ(second.guess->source, kSecond);
        EXPECT_THAT(web.asked, ElementsAre(kFirst, kSecond));
        // Ends the test here if the list is empty, before the next line indexes it.
        ASSERT_EQ(second.refusals.size(), 1U);
        EXPECT_THAT(second.refusals[0], HasSubstr(kFirst + ": the document is no autoconfiguration"));
    }
}

TEST(GuessAccount, ADocumentSayingOAuth2GetsTheSignInOfTheProviderOfItsHostOnly)
{
    const ProviderCatalog providers = someProviders();
    const struct {
        const char* how;
        std::string document;
        bool oauth2;
    } cases[] = {
        {"OAuth2 at a provider's host",
         document("IMAP.office.example", "SSL", "<authentication>OAuth2</authentication>"), true},
        {"a password at a provider's host",
         document("imap.office.example", "SSL", "<authentication>password-cleartext</authentication>"), false},
        // No provider's file says where to sign in, nor under which client id.
        {"OAuth2 at a host no provider names",
         document("imap.example.com", "SSL", "<authentication>OAuth2</authentication>"), false},
    };
    for (const auto& c : cases) {
        FakeWeb web;
        web.documents[kFirst] = c.document;
        const AccountGuessing guessing = guessAccount("ann@example.com", providers, web.fetch());
        ASSERT_TRUE(guessing.guess.has_value()) << c.how;
        // Where OAuth2 is not expected the comparison is with an empty optional, so leftover
        // settings would fail too.
        EXPECT_EQ(guessing.guess->oauth2, c.oauth2 ? providers.providers[0].oauth2 : std::nullopt) << c.how;
        EXPECT_EQ(guessing.guess->address.user, "ann@example.com") << c.how;
    }
}

TEST(GuessAccount, AnAddressWithoutADomainGuessesNothingAndFetchesNothing)
{
    const ProviderCatalog providers = someProviders();
    FakeWeb web;
    // In turn: no '@', no domain, no user, a space in the domain, a path after it, nothing, and
    // blanks that trimming leaves empty.
    for (const char* address : {"ann", "ann@", "@example.com", "ann@exa mple.com", "ann@example.com/x", "", "  "}) {
        const AccountGuessing guessing = guessAccount(address, providers, web.fetch());
        EXPECT_FALSE(guessing.guess.has_value()) << address;
        // Malformed input is not reported as a refusal, since no document was ever read.
        EXPECT_TRUE(guessing.refusals.empty()) << address;
    }
    EXPECT_TRUE(web.asked.empty());
}

} // namespace
} // namespace quellix::signin
