// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/authorization_address.h"

#include <gtest/gtest.h>

#include <string>

namespace quellix::signin {
namespace {

// Compares the whole address that authorizationAddress builds for the browser, so the order of the
// parameters is fixed along with their values and percent-encoding. One case has the openid scope
// and a login hint; the other has neither, and its provider's address already carries a query. A
// second test covers an address that ends in a bare question mark.
TEST(AuthorizationAddress, NamesEveryParameterPercentEncodedAfterAQueryTheProviderHas)
{
    OAuthSettings openId;
    openId.authorizationUrl = "https://login.example.test/oauth2/auth";
    openId.clientId = "client id/1";
    openId.scopes = {"openid", "https://mail.example.test/", "offline_access"};
    // Copied for its client id; the address and the scopes are replaced, and "openid" is left out
    // of the new list.
    OAuthSettings withQuery = openId;
    withQuery.authorizationUrl = "https://login.example.test/auth?tenant=common";
    withQuery.scopes = {"https://outlook.example.test/IMAP.AccessAsUser.All", "offline_access"};
    const AuthorizationParameters parameters{"http://127.0.0.1:8749/", "st-ate_1", "E9Melhoa2Owv", "n0nce",
                                             "jo+mail@example.test"};
    AuthorizationParameters noHint = parameters;
    // An empty hint leaves the login_hint parameter out altogether instead of sending it without a
    // value.
    noHint.loginHint.clear();

    struct Case {
        const char* what;
        // Refers to the settings above without copying them, so they must live as long as the
        // cases.
        const OAuthSettings& settings;
        const AuthorizationParameters& parameters;
        std::string address;
    };
    // A space becomes %20 rather than '+', and the slashes and colons inside a value are encoded
    // too.
    const std::string common =
        "response_type=code&client_id=client%20id%2F1&redirect_uri=http%3A%2F%2F127.0.0.1%3A8749%2F";
    const std::string challenge = "&state=st-ate_1&code_challenge=E9Melhoa2Owv&code_challenge_method=S256";
    // Both cases pass the same nonce; the second address lacks it only because its scopes do not
    // name openid.
    const Case cases[] = {
        {"OpenID with a hint", openId, parameters,
         "https://login.example.test/oauth2/auth?" + common +
             "&scope=openid%20https%3A%2F%2Fmail.example.test%2F%20offline_access" + challenge +
             "&nonce=n0nce&login_hint=jo%2Bmail%40example.test"},
        {"no OpenID, so no nonce, after the provider's query", withQuery, noHint,
         "https://login.example.test/auth?tenant=common&" + common +
             "&scope=https%3A%2F%2Foutlook.example.test%2FIMAP.AccessAsUser.All%20offline_access" + challenge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(authorizationAddress(c.settings, c.parameters), c.address);
    }
}

TEST(AuthorizationAddress, AnAddressEndingInItsQueryMarkGetsNoSecondOne)
{
    OAuthSettings settings;
    settings.authorizationUrl = "https://login.example.test/auth?";
    settings.clientId = "c";
    settings.scopes = {"mail"};
    // Cutting at the first '&' leaves the provider's address and the first parameter, where a
    // doubled '?' or a stray '&' would show.
    const std::string address = authorizationAddress(settings, {"http://127.0.0.1:1/", "s", "c", "", ""});
    EXPECT_EQ(address.substr(0, address.find('&')), "https://login.example.test/auth?response_type=code");
}

} // namespace
} // namespace quellix::signin
