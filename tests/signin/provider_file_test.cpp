// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/provider_file.h"

#include "support/file_bytes.h"
#include "support/shipped_and_user_folders.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace quellix::signin {
namespace {

using nlohmann::json;
using test::shippedAndUserFolders;
using test::TempFolder;
using test::writeFileBytes;

// Checks how provider files become a catalog: parsing one file, loading a shipped and a user's
// folder together, and finding a provider by address or host. Nearly all files are made from this
// one complete example by changing or removing a single value, so a refusal can be traced to that
// value. Refusals are compared as whole messages, since they tell the user which key to mend. It
// must therefore stay a valid file with every key these cases remove.
const json kComplete = json::parse(R"({
  "id": "example",
  "name": "Example Mail",
  "domains": ["example.com", "Example.ORG"],
  "imap": {"host": "imap.example.com", "port": 993, "security": "tls"},
  "oauth2": {
    "authorization_url": "https://login.example.com/auth",
    "token_url": "https://login.example.com/token",
    "scopes": ["https://mail.example.com/", "offline_access"],
    "client_id": "quellix-1234",
    "sasl": "oauthbearer",
    "redirect_uri": "http://127.0.0.1:8400/"
  }
})");

// The complete file with the value at `pointer` (as "/imap/port") given in JSON, or left out
// when `value` is empty.
std::string with(const std::string& pointer, const std::string& value)
{
    // A copy, so each case starts from the untouched example.
    json file = kComplete;
    // Empty means no text at all; an empty JSON string is passed as two quote marks and takes the
    // other branch. For "/imap/port" the parent is "/imap" and the last part "port", so just that
    // key goes. Assigning to a pointer whose key does not exist adds it, which is how the cases
    // with unknown keys are made.
    if (value.empty())
        file[json::json_pointer(pointer).parent_pointer()].erase(json::json_pointer(pointer).back());
    else
        file[json::json_pointer(pointer)] = json::parse(value);
    return file.dump(2);
}

std::string without(const std::string& pointer)
{
    // The empty value is what makes `with` erase the key.
    return with(pointer, "");
}

// Why parseProviderFile refused `text`, or "accepted".
std::string refusal(const std::string& text)
{
    try {
        // The provider is dropped, as only acceptance counts. An exception other than
        // ProviderFileError is not caught and fails the test.
        parseProviderFile(text);
    } catch (const ProviderFileError& error) {
        return error.what();
    }
    return "accepted";
}

TEST(ParseProviderFile, ReadsEveryKeyIntoTheProvider)
{
    const Provider provider = parseProviderFile(kComplete.dump(2));
    EXPECT_EQ(provider.id, "example");
    EXPECT_EQ(provider.name, "Example Mail");
    // Domains are kept as written, capitals included; case is ignored only when an address is
    // looked up.
    EXPECT_EQ(provider.domains, (std::vector<std::string>{"example.com", "Example.ORG"}));
    EXPECT_EQ(provider.host, "imap.example.com");
    EXPECT_EQ(provider.port, 993);
    EXPECT_EQ(provider.security, imap::Security::Tls);
    // Stops the test before the lines below reach into an empty optional.
    ASSERT_TRUE(provider.oauth2.has_value());
    EXPECT_EQ(provider.oauth2->authorizationUrl, "https://login.example.com/auth");
    EXPECT_EQ(provider.oauth2->tokenUrl, "https://login.example.com/token");
    EXPECT_EQ(provider.oauth2->scopes, (std::vector<std::string>{"https://mail.example.com/", "offline_access"}));
    EXPECT_EQ(provider.oauth2->clientId, "quellix-1234");
    EXPECT_EQ(provider.oauth2->sasl, imap::Authentication::OAuthBearer);
    EXPECT_EQ(provider.oauth2->redirectUri, "http://127.0.0.1:8400/");
}

TEST(ParseProviderFile, TakesWhatAProviderMayLackOrLeaveOpen)
{
    // A provider without this section is complete; leaving out one of its required keys is an
    // error, as the refusals below show.
    EXPECT_FALSE(parseProviderFile(without("/oauth2")).oauth2.has_value());
    // The temporary Provider lives until the end of the whole statement, so reaching through its
    // oauth2 is valid. A missing redirect_uri reads as an empty text, though writing an empty one
    // in the file is refused.
    EXPECT_EQ(parseProviderFile(without("/oauth2/redirect_uri")).oauth2->redirectUri, "");
    // No client id yet: the user or the build gives one.
    EXPECT_EQ(parseProviderFile(with("/oauth2/client_id", R"("")")).oauth2->clientId, "");
    // A client secret only where the provider wants one, and given empty when the build had none.
    EXPECT_EQ(parseProviderFile(kComplete.dump()).oauth2->clientSecret, "");
    // Given empty and not given at all have the same result, unlike client_id, which may be empty
    // but must be present.
    EXPECT_EQ(parseProviderFile(with("/oauth2/client_secret", R"("")")).oauth2->clientSecret, "");
    EXPECT_EQ(parseProviderFile(with("/oauth2/client_secret", R"("not-secret")")).oauth2->clientSecret, "not-secret");
    EXPECT_EQ(parseProviderFile(with("/oauth2/sasl", R"("xoauth2")")).oauth2->sasl, imap::Authentication::XOAuth2);
    EXPECT_EQ(parseProviderFile(with("/imap/security", R"("starttls")")).security, imap::Security::StartTls);
    // The whole section is replaced at once because "plain" is accepted only together with a host
    // on this computer; changing the security alone would be refused.
    const Provider local = parseProviderFile(with("/imap",
                                                  R"({"host": "127.0.0.1", "port": 10143, "security": "plain"})"));
    EXPECT_EQ(local.security, imap::Security::Plain);
    EXPECT_EQ(local.port, 10143);
    // A sign-in server on this computer, as a test's or a local one.
    EXPECT_EQ(
        parseProviderFile(with("/oauth2/token_url", R"("http://127.0.0.1:4593/api/oidc/token")")).oauth2->tokenUrl,
        "http://127.0.0.1:4593/api/oidc/token");
    // Port and path are both optional, and the text is stored unchanged, with no slash or port
    // added.
    EXPECT_EQ(parseProviderFile(with("/oauth2/redirect_uri", R"("http://localhost")")).oauth2->redirectUri,
              "http://localhost");
    EXPECT_EQ(parseProviderFile(with("/oauth2/redirect_uri", R"("http://localhost:8400/back")")).oauth2->redirectUri,
              "http://localhost:8400/back");
}

TEST(ParseProviderFile, RefusesAFileNamingTheKeyAtFault)
{
    // Two raw literals that the compiler joins into one message. It is named because several cases
    // below share it.
    const char* const kRedirectRefused = R"("oauth2.redirect_uri" must begin with "http://127.0.0.1" or )"
                                         R"("http://localhost", a port and a path being optional, and hold no query)";
    // Each row holds a file and its full message. Missing and unknown keys are named by their
    // path, as in "imap.port". The port rows sit at the edges, 0 and 65536, and add a negative
    // number, a fraction and the largest 64-bit value, which would pass if it were cut down to a
    // smaller type before the range check.
    const struct {
        std::string text;
        const char* refusal;
    } cases[] = {
        {without("/id"), R"("id" is missing)"},
        {without("/name"), R"("name" is missing)"},
        {without("/domains"), R"("domains" is missing)"},
        {without("/imap"), R"("imap" is missing)"},
        {without("/imap/host"), R"("imap.host" is missing)"},
        {without("/imap/port"), R"("imap.port" is missing)"},
        {without("/imap/security"), R"("imap.security" is missing)"},
        {without("/oauth2/authorization_url"), R"("oauth2.authorization_url" is missing)"},
        {without("/oauth2/token_url"), R"("oauth2.token_url" is missing)"},
        {without("/oauth2/scopes"), R"("oauth2.scopes" is missing)"},
        {without("/oauth2/client_id"), R"("oauth2.client_id" is missing)"},
        {without("/oauth2/sasl"), R"("oauth2.sasl" is missing)"},
        {with("/website", R"("https://example.com")"), R"(unknown key "website")"},
        {with("/imap/tls", "true"), R"(unknown key "imap.tls")"},
        {with("/oauth2/secret", R"("x")"), R"(unknown key "oauth2.secret")"},
        {with("/id", "7"), R"("id" must be a string, in quotes)"},
        {with("/id", R"("")"), R"("id" must not be empty)"},
        {with("/id", R"("my mail")"), R"("id" must hold only letters, digits, '-', '_' and '.')"},
        {with("/name", R"(" ")"), R"("name" must not be empty)"},
        {with("/domains", R"("example.com")"), R"("domains" must be a list of strings, in brackets)"},
        {with("/domains", "[]"), R"("domains" must name at least one domain)"},
        {with("/domains", R"([""])"), R"("domains" must not list an empty string)"},
        {with("/domains", R"(["@example.com"])"), R"("domains": "@example.com" is no domain name)"},
        {with("/domains", R"(["example..com"])"), R"("domains": "example..com" is no domain name)"},
        {with("/imap", R"("imap.example.com")"), R"("imap" must be an object, in braces)"},
        {with("/imap/host", R"("imap.example.com:993")"), R"("imap.host" must be a host name)"},
        {with("/imap/port", R"("993")"), R"("imap.port" must be a whole number from 1 to 65535)"},
        {with("/imap/port", "0"), R"("imap.port" must be a whole number from 1 to 65535)"},
        {with("/imap/port", "65536"), R"("imap.port" must be a whole number from 1 to 65535)"},
        {with("/imap/port", "-993"), R"("imap.port" must be a whole number from 1 to 65535)"},
        {with("/imap/port", "993.5"), R"("imap.port" must be a whole number from 1 to 65535)"},
        {with("/imap/port", "18446744073709551615"), R"("imap.port" must be a whole number from 1 to 65535)"},
        {with("/imap/security", R"("ssl")"), R"("imap.security" must be "tls", "starttls" or "plain")"},
        {with("/imap/security", R"("plain")"),
         R"("imap.security" may be "plain" only to this computer, not to imap.example.com)"},
        {with("/oauth2", "true"), R"("oauth2" must be an object, in braces)"},
        {with("/oauth2/authorization_url", R"("http://login.example.com/auth")"),
         R"("oauth2.authorization_url" must begin with "https://" and a host ("http://" only to this computer))"},
        {with("/oauth2/token_url", R"("login.example.com/token")"),
         R"("oauth2.token_url" must begin with "https://" and a host ("http://" only to this computer))"},
        {with("/oauth2/token_url", R"("https:///token")"),
         R"("oauth2.token_url" must begin with "https://" and a host ("http://" only to this computer))"},
        {with("/oauth2/token_url", R"("https://ann@login.example.com/token")"),
         R"("oauth2.token_url" must begin with "https://" and a host ("http://" only to this computer))"},
        {with("/oauth2/authorization_url", R"("https://")"),
         R"("oauth2.authorization_url" must begin with "https://" and a host ("http://" only to this computer))"},
        {with("/oauth2/scopes", "[]"), R"("oauth2.scopes" must name at least one scope)"},
        {with("/oauth2/scopes", R"(["mail offline_access"])"),
         R"("oauth2.scopes" must list scopes without spaces in them)"},
        {with("/oauth2/scopes", R"([1])"), R"("oauth2.scopes" must list strings, in quotes)"},
        {with("/oauth2/client_id", "null"), R"("oauth2.client_id" must be a string, in quotes)"},
        {with("/oauth2/client_secret", "7"), R"("oauth2.client_secret" must be a string, in quotes)"},
        {with("/oauth2/sasl", R"("plain")"), R"("oauth2.sasl" must be "xoauth2" or "oauthbearer")"},
        {with("/oauth2/redirect_uri", R"("")"), R"("oauth2.redirect_uri" must not be empty)"},
        {with("/oauth2/redirect_uri", R"("https://example.com/back")"), kRedirectRefused},
        {with("/oauth2/redirect_uri", R"("http://example.com:8400/")"), kRedirectRefused},
        // On this computer, but nowhere the program waits for the browser's return.
        {with("/oauth2/redirect_uri", R"("http://[::1]:8400/")"), kRedirectRefused},
        {with("/oauth2/redirect_uri", R"("http://127.0.0.2:8400/")"), kRedirectRefused},
        {with("/oauth2/redirect_uri", R"("http://127.0.0.1:0/")"), kRedirectRefused},
        {with("/oauth2/redirect_uri", R"("http://localhost/back?from=quellix")"), kRedirectRefused},
        {"", "the file is empty"},
        {"[]", "the file must hold one JSON object, in braces"},
        {R"({"id": "a", "id": "b"})", R"("id" is given twice)"},
        {R"({"imap": {"port": 993, "port": 143}})", R"("port" is given twice)"},
    };
    // The file's text is printed on failure, since the messages alone do not tell which row
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.text), c.refusal) << c.text;
    // The first text lacks its opening brace; the second is a whole object with a letter after it.
    // Only the start of the message is compared, because the rest is the JSON library's wording.
    for (const std::string& text : {kComplete.dump().substr(1), with("/imap/port", "1") + "x"})
        EXPECT_THAT(refusal(text), ::testing::StartsWith("not valid JSON: ")) << text;
    // A number beyond any double is no JSON the program reads.
    std::string huge = kComplete.dump();
    // Edited as text, because `with` would parse 1e400 itself and throw before the code under test
    // saw it. The largest double is about 1.8e308. The first "993" in the text is the IMAP port.
    huge.replace(huge.find("993"), 3, "1e400");
    EXPECT_EQ(refusal(huge), "not valid JSON: number overflow parsing '1e400'") << huge;
}

// A provider file of this id, name and domain, with its IMAP host named after the name.
void writeProvider(const std::string& path, const std::string& id, const std::string& name, const std::string& domain)
{
    // Port, security and the OAuth section stay those of the example, so the file is valid
    // whatever the arguments are, as long as they are well-formed themselves.
    json file = kComplete;
    file["id"] = id;
    file["name"] = name;
    file["domains"] = json::array({domain});
    // Derived from the name, so two files with the same id still differ in more than their name.
    file["imap"]["host"] = "imap." + name + ".example";
    writeFileBytes(path, file.dump(2));
}

// The names in the catalog's own order, so that comparing the list checks the precedence along
// with the content.
std::vector<std::string> namesOf(const ProviderCatalog& catalog)
{
    std::vector<std::string> names;
    for (const Provider& provider : catalog.providers)
        names.push_back(provider.name);
    return names;
}

TEST(LoadProviderFolders, AUsersProviderReplacesTheShippedOneOfItsIdAndComesFirst)
{
    const TempFolder root;
    // The shipped folder is folders[0] and the user's is folders[1]; later folders win over
    // earlier ones.
    const std::vector<std::string> folders = shippedAndUserFolders(root);
    writeProvider(folders[0] + "/alpha.json", "alpha", "shipped-alpha", "alpha.example");
    writeProvider(folders[0] + "/beta.json", "beta", "shipped-beta", "beta.example");
    // The file's name does not matter, its id does.
    writeProvider(folders[1] + "/my-beta.json", "beta", "user-beta", "beta.example");
    // A new id, but the domain the shipped alpha already has: both providers stay in the catalog
    // and only the order between them decides.
    writeProvider(folders[1] + "/gamma.json", "gamma", "user-gamma", "alpha.example");

    const ProviderCatalog catalog = loadProviderFolders(folders);
    EXPECT_TRUE(catalog.problems.empty());
    // The user's providers come first, by file name: gamma.json before my-beta.json. Of the
    // shipped ones only alpha is left, because the user's file with the id beta took the other's
    // place.
    EXPECT_EQ(namesOf(catalog), (std::vector<std::string>{"user-gamma", "user-beta", "shipped-alpha"}));
    // Must hold before the next line follows the pointer. An unknown id gives a null pointer, as
    // "delta" shows, so callers have to check.
    ASSERT_NE(catalog.withId("beta"), nullptr);
    EXPECT_EQ(catalog.withId("beta")->name, "user-beta");
    EXPECT_EQ(catalog.withId("delta"), nullptr);
    // A domain two providers claim is the user's provider's.
    ASSERT_NE(catalog.forAddress("ann@alpha.example"), nullptr);
    // Both alpha and gamma list this domain; gamma is found because it stands earlier in the
    // catalog.
    EXPECT_EQ(catalog.forAddress("ann@alpha.example")->id, "gamma");
}

TEST(LoadProviderFolders, ADamagedFileIsNamedOnceAndTheShippedProviderOfItsIdStays)
{
    const TempFolder root;
    const std::vector<std::string> folders = shippedAndUserFolders(root);
    writeProvider(folders[0] + "/beta.json", "beta", "shipped-beta", "beta.example");
    // Has the name of the shipped file but lacks its port. A file that cannot be read as a
    // provider replaces nothing, so the shipped beta has to remain.
    writeFileBytes(folders[1] + "/beta.json", without("/imap/port"));
    // One byte over the limit. It holds nothing but spaces, yet the problem reported is its size
    // and not that it is empty.
    writeFileBytes(folders[1] + "/large.json", std::string(kProviderFileMaxBytes + 1, ' '));
    // Not a .json file, so it is passed over in silence: it shows up neither among the providers
    // nor among the problems.
    writeFileBytes(folders[1] + "/notes.txt", "not a provider");
    // Two files of one folder giving one id: the first by name is kept.
    writeProvider(folders[0] + "/one.json", "twin", "first-twin", "twin.example");
    // Unlike a repeated id across the two folders, which is a replacement, one within a folder is
    // a problem, and the later file by name is left out.
    writeProvider(folders[0] + "/two.json", "twin", "second-twin", "twin.example");

    const ProviderCatalog catalog = loadProviderFolders(folders);
    // Damage in some files does not keep the others from loading.
    EXPECT_EQ(namesOf(catalog), (std::vector<std::string>{"shipped-beta", "first-twin"}));
    // The user's folder is reported before the shipped one, and by file name within each. The path
    // is given in full, while the message about the twin names the other file without its folder.
    EXPECT_EQ(catalog.problems, (std::vector<DataFileProblem>{
                                    {folders[1] + "/beta.json", R"("imap.port" is missing)"},
                                    {folders[1] + "/large.json", "larger than 16 KiB"},
                                    {folders[0] + "/two.json", R"(the id "twin" is given by one.json too)"},
                                }));
}

TEST(ProviderCatalog, FindsTheProviderOfAnAddressByItsDomainInAnyCase)
{
    ProviderCatalog catalog;
    // A single provider, with the domains example.com and Example.ORG and the host
    // imap.example.com.
    catalog.providers.push_back(parseProviderFile(kComplete.dump()));
    // The quoted address holds two '@' signs: splitting at the first would give a domain that
    // matches nothing. The domain must match as a whole, so neither a longer name in front nor one
    // behind it is accepted, and an address missing its user or its domain finds no provider.
    const struct {
        const char* address;
        bool found;
    } cases[] = {
        {"ann@example.com", true},
        {"Ann.Lee@EXAMPLE.com", true},
        {"ann@example.org", true},       // listed as "Example.ORG"
        {"\"a@b\"@example.com", true},   // the domain follows the last '@'
        {"ann@mail.example.com", false}, // a subdomain is another domain
        {"ann@example.com.evil", false},
        {"example.com", false},
        {"@example.com", false},
        {"ann@", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(catalog.forAddress(c.address) != nullptr, c.found) << c.address;
    // This lookup goes by the IMAP host, again in any case, and not by the domains: example.org is
    // listed as a domain, but imap.example.org is not the provider's host.
    EXPECT_NE(catalog.forImapHost("IMAP.example.com"), nullptr);
    EXPECT_EQ(catalog.forImapHost("imap.example.org"), nullptr);
}

} // namespace
} // namespace quellix::signin
