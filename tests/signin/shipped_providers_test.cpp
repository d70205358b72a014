// SPDX-License-Identifier: GPL-3.0-or-later
// The provider files the program ships, read as the program reads them, and the client ids a
// build is given landing in them.
#include "signin/provider_file.h"

#include "support/command_output.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quellix::signin {
namespace {

using ::testing::HasSubstr;

// Reads a single folder through the loader that takes several. The span only points at the
// caller's string, which outlives the call.
ProviderCatalog shippedProviders(const std::string& folder)
{
    return loadProviderFolders(std::span(&folder, 1));
}

// A set makes the comparison independent of the order in which the files were read.
std::set<std::string> idsOf(const ProviderCatalog& catalog)
{
    std::set<std::string> ids;
    for (const Provider& provider : catalog.providers)
        ids.insert(provider.id);
    return ids;
}

TEST(ShippedProviders, AreReadWithoutAProblemAndHoldTheProvidersFacts)
{
    const ProviderCatalog catalog = shippedProviders(QUELLIX_BUILT_PROVIDERS);
    // Reports each unreadable file with its reason instead of stopping at the first one.
    for (const DataFileProblem& problem : catalog.problems)
        ADD_FAILURE() << problem.path << ": " << problem.reason;
    EXPECT_EQ(idsOf(catalog), (std::set<std::string>{"fastmail", "gmail", "gmx", "icloud", "mailbox.org", "microsoft",
                                                     "posteo", "web.de", "yahoo"}));

    // The address uses googlemail.com rather than gmail.com, so this also checks that a provider
    // is found by its second domain.
    const Provider* gmail = catalog.forAddress("ann@googlemail.com");
    // A fatal check, because forAddress() gives a null pointer when no provider matches and the
    // lines below dereference it.
    ASSERT_NE(gmail, nullptr);
    EXPECT_EQ(gmail->id, "gmail");
    EXPECT_EQ(gmail->host, "imap.gmail.com");
    ASSERT_TRUE(gmail->oauth2.has_value());
    EXPECT_EQ(gmail->oauth2->authorizationUrl, "https://accounts.google.com/o/oauth2/v2/auth");
    EXPECT_EQ(gmail->oauth2->tokenUrl, "https://oauth2.googleapis.com/token");
    EXPECT_EQ(gmail->oauth2->scopes, std::vector<std::string>{"https://mail.google.com/"});
    // The expected ids are macros compiled into this test, so the test and the provider files have
    // to be built with the same values.
    EXPECT_EQ(gmail->oauth2->clientId, QUELLIX_GMAIL_CLIENT_ID);
    EXPECT_EQ(gmail->oauth2->clientSecret, QUELLIX_GMAIL_CLIENT_SECRET);

    const Provider* microsoft = catalog.forAddress("ann@hotmail.com");
    ASSERT_NE(microsoft, nullptr);
    EXPECT_EQ(microsoft->id, "microsoft");
    EXPECT_EQ(microsoft->host, "outlook.office365.com");
    ASSERT_TRUE(microsoft->oauth2.has_value());
    EXPECT_EQ(microsoft->oauth2->tokenUrl, "https://login.microsoftonline.com/common/oauth2/v2.0/token");
    // Without offline_access Microsoft gives no refresh token, and the user signs in every hour.
    EXPECT_EQ(microsoft->oauth2->scopes,
              (std::vector<std::string>{"https://outlook.office.com/IMAP.AccessAsUser.All", "offline_access"}));
    EXPECT_EQ(microsoft->oauth2->sasl, imap::Authentication::XOAuth2);
    EXPECT_EQ(microsoft->oauth2->clientId, QUELLIX_MICROSOFT_CLIENT_ID);
    // The loopback redirect with a port of each sign-in's own.
    EXPECT_EQ(microsoft->oauth2->redirectUri, "");

    // The others take a password, over TLS on 993.
    for (const Provider& provider : catalog.providers) {
        EXPECT_EQ(provider.security, imap::Security::Tls) << provider.id;
        EXPECT_EQ(provider.port, 993) << provider.id;
        // Compares two truth values, so it fails both when a password provider gains an OAuth
        // section and when Gmail or Microsoft loses theirs.
        EXPECT_EQ(provider.oauth2.has_value(), provider.id == "gmail" || provider.id == "microsoft") << provider.id;
    }
    // Checks only that some provider claims each domain, not which one.
    for (const char* address :
         {"ann@icloud.com", "ann@me.com", "ann@mac.com", "ann@gmx.de", "ann@web.de", "ann@posteo.de", "ann@mailbox.org",
          "ann@fastmail.com", "ann@yahoo.com", "ann@live.com"})
        EXPECT_NE(catalog.forAddress(address), nullptr) << address;
}

// `cmake` configuring a build of the sources in `build` with `options`, then making its
// provider files.
test::CommandOutput configureAndMakeProviders(const test::TempFolder& build, const std::vector<std::string>& options)
{
    // A second, separate build in a temporary folder, so the client ids tried here never touch the
    // build this test came from. It needs cmake and Ninja on the machine running the test.
    std::vector<std::string> configure{"cmake", "-S",    QUELLIX_SOURCE_DIR,        "-B", build.path(),
                                       "-G",    "Ninja", "-DQUELLIX_ENGINE_ONLY=ON"};
    configure.insert(configure.end(), options.begin(), options.end());
    const test::CommandOutput configured = test::commandOutput(configure);
    // A failed configuration is returned as it is, with its exit code and text, and nothing is
    // built. The test of a bad client id relies on getting that text.
    if (configured.exitCode != 0)
        return configured;
    // Names one target, so the program itself is not compiled unless that target depends on it.
    return test::commandOutput({"cmake", "--build", build.path(), "--target", "quellix_providers"});
}

TEST(ShippedProviders, CarryTheClientIdsTheBuildWasGiven)
{
    // Has to live until the catalog has been loaded, since the provider files are read from inside
    // it.
    const test::TempFolder build;
    // The three values differ, so one landing in the wrong field or file would show. No Microsoft
    // secret is passed, and the last check expects that field to be empty.
    const test::CommandOutput made = configureAndMakeProviders(build,
                                                               {"-DQUELLIX_GMAIL_CLIENT_ID=1234-abcd.apps.example",
                                                                "-DQUELLIX_GMAIL_CLIENT_SECRET=GOCSPX-not-secret",
                                                                "-DQUELLIX_MICROSOFT_CLIENT_ID=00000000-1111-2222"});
    ASSERT_EQ(made.exitCode, 0) << made.text;
    const ProviderCatalog catalog = shippedProviders(build.file("program/providers"));
    EXPECT_TRUE(catalog.problems.empty());
    // Fatal checks again: the lines below dereference what withId() returns.
    ASSERT_NE(catalog.withId("gmail"), nullptr);
    ASSERT_NE(catalog.withId("microsoft"), nullptr);
    EXPECT_EQ(catalog.withId("gmail")->oauth2->clientId, "1234-abcd.apps.example");
    EXPECT_EQ(catalog.withId("gmail")->oauth2->clientSecret, "GOCSPX-not-secret");
    EXPECT_EQ(catalog.withId("microsoft")->oauth2->clientId, "00000000-1111-2222");
    EXPECT_EQ(catalog.withId("microsoft")->oauth2->clientSecret, "");
}

TEST(ShippedProviders, AClientIdThatWouldBreakTheFileStopsTheBuildsConfiguration)
{
    const test::TempFolder build;
    // Without the C++ escapes the value is abc","x. Its quotation mark would close a quoted value
    // early and start another one.
    const test::CommandOutput made = configureAndMakeProviders(build, {"-DQUELLIX_GMAIL_CLIENT_ID=abc\",\"x"});
    EXPECT_NE(made.exitCode, 0);
    // A non-zero exit code alone could also come from a missing tool; the text proves that the
    // client id was what stopped it.
    EXPECT_THAT(made.text, HasSubstr("QUELLIX_GMAIL_CLIENT_ID may hold only letters, digits"));
}

} // namespace
} // namespace quellix::signin
