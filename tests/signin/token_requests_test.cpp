// SPDX-License-Identifier: GPL-3.0-or-later
// The token endpoint's answers as providers give them, from a scripted server of the test's;
// the real grants against a real authorization server are in sign_in_flow_test.cpp.
#include "signin/token_requests.h"

#include "signin/oauth_error.h"
#include "support/scripted_http_server.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quellix::signin {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;
using test::ScriptedHttpServer;

// Checks what redeemCode and refreshTokens send to the token endpoint and how they turn its reply
// into Tokens or an OAuthError. Each test scripts a server that gives one fixed reply whatever the
// request, points the settings at it, makes the calls, then looks at the requests the server kept
// or at the result. The server must come before the settings, because its address becomes part of
// tokenUrl, and must still be alive during the calls. The settings start without a client secret,
// so a test that wants one sets it itself.
OAuthSettings settingsFor(const ScriptedHttpServer& server)
{
    OAuthSettings settings;
    settings.tokenUrl = server.address() + "/token";
    settings.clientId = "quellix-test";
    return settings;
}

TEST(TokenRequests, TheFormsNameTheGrantAndNoClientSecret)
{
    const ScriptedHttpServer server([](const std::string&) {
        return ScriptedHttpServer::reply(200, R"({"access_token":"at","token_type":"Bearer"})");
    });
    const OAuthSettings settings = settingsFor(server);
    // The values hold characters that would change the meaning of a form if sent raw: a "+" reads
    // back as a space and a "&" starts a new field. They must arrive as %2F, %2B and %26.
    redeemCode(settings, "co/de", text::SecretText("verif+ier"), "http://127.0.0.1:8749/");
    refreshTokens(settings, text::SecretText("refresh&token"));
    const std::vector<std::string> requests = server.requests();
    // An ASSERT, since the lines below index both requests.
    ASSERT_EQ(requests.size(), 2u);
    // The body starts after the blank line that ends the HTTP headers; 4 is the length of that
    // separator.
    const auto body = [](const std::string& request) { return request.substr(request.find("\r\n\r\n") + 4); };
    // The whole body is compared, so the order of the fields counts and even an empty
    // client_secret field would fail.
    EXPECT_EQ(body(requests[0]),
              "grant_type=authorization_code&code=co%2Fde&redirect_uri=http%3A%2F%2F127.0.0.1%3A8749%2F"
              "&client_id=quellix-test&code_verifier=verif%2Bier");
    EXPECT_EQ(body(requests[1]), "grant_type=refresh_token&refresh_token=refresh%26token&client_id=quellix-test");
}

TEST(TokenRequests, AClientSecretIsSentWhereTheProviderWantsOne)
{
    const ScriptedHttpServer server([](const std::string&) {
        return ScriptedHttpServer::reply(200, R"({"access_token":"at","token_type":"Bearer"})");
    });
    OAuthSettings settings = settingsFor(server);
    // The space shows how the secret is encoded: it must go out as %20, not as "+".
    settings.clientSecret = "desktop secret";
    redeemCode(settings, "code", text::SecretText("verifier"), "http://127.0.0.1:8749/");
    refreshTokens(settings, text::SecretText("refresh"));
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto body = [](const std::string& request) { return request.substr(request.find("\r\n\r\n") + 4); };
    EXPECT_EQ(body(requests[0]), "grant_type=authorization_code&code=code&redirect_uri=http%3A%2F%2F127.0.0.1%3A8749%2F"
                                 "&client_id=quellix-test&client_secret=desktop%20secret&code_verifier=verifier");
    // Here the secret comes last; in the form above the code verifier still follows it.
    EXPECT_EQ(body(requests[1]),
              "grant_type=refresh_token&refresh_token=refresh&client_id=quellix-test&client_secret=desktop%20secret");
}

TEST(TokenRequests, AnswersGiveTokensWithTheirExpiryAndKeepARefreshTokenNotReplaced)
{
    struct Case {
        const char* answer;
        const char* access;
        const char* refresh; // after refreshing "old-refresh"
        // 3600 is expected where the answer gives no expires_in.
        seconds lifetime;
    };
    // Between them the rows accept "bearer" in lower case, no token_type at all, a lifetime
    // written as a string, and one with an exponent (1.5e2 is 150 seconds). A null refresh_token
    // counts as absent, so the old one stays.
    const Case cases[] = {
        {R"({"access_token":"a1","token_type":"Bearer","expires_in":600,"refresh_token":"r1"})", "a1", "r1",
         seconds(600)},
        {R"({"access_token":"a2","token_type":"bearer"})", "a2", "old-refresh", seconds(3600)},
        {R"({"access_token":"a3","expires_in":"3599","refresh_token":null})", "a3", "old-refresh", seconds(3599)},
        {R"({"access_token":"a4","expires_in":1.5e2,"scope":"mail"})", "a4", "old-refresh", seconds(150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Declared before the server, whose handler holds it by reference.
        const std::string answer = c.answer;
        const ScriptedHttpServer server([&](const std::string&) { return ScriptedHttpServer::reply(200, answer); });
        // Whatever moment the call counts the lifetime from lies between these two clock readings,
        // which gives the expiry a lower and an upper bound.
        const auto before = system_clock::now();
        const Tokens tokens = refreshTokens(settingsFor(server), text::SecretText("old-refresh"));
        const auto after = system_clock::now();
        EXPECT_EQ(tokens.accessToken.view(), c.access);
        EXPECT_EQ(tokens.refreshToken.view(), c.refresh);
        // The second of slack allows for an expiry cut to whole seconds: 600 s counted from 1000.7
        // may come out as 1600 rather than 1600.7.
        EXPECT_GE(tokens.expiry, before + c.lifetime - seconds(1));
        EXPECT_LE(tokens.expiry, after + c.lifetime);
    }
    // A code redeemed without a refresh token in the answer gives none.
    const ScriptedHttpServer server([](const std::string&) {
        return ScriptedHttpServer::reply(200, R"({"access_token":"a5"})");
    });
    EXPECT_TRUE(
        redeemCode(settingsFor(server), "code", text::SecretText("v"), "http://127.0.0.1:1/").refreshToken.empty());
}

TEST(TokenRequests, RefusalsAndAnswersItCannotUseAreToldApartAndNameNoSecret)
{
    struct Case {
        int status;
        std::string body;
        OAuthError::Kind kind;
        const char* says;
    };
    // Statuses 400 and 401 are refusals, even with an empty body; a 500, a 302 or a 200 with
    // unusable content is a bad answer. Several bodies repeat "old-refresh", the token being sent,
    // so that a message quoting the server's text is caught. A plain error code such as
    // invalid_grant is quoted, but one with spaces is not.
    const Case cases[] = {
        {400, "", OAuthError::Kind::Refused, "did not accept the sign-in"},
        {400, R"({"error":"invalid_grant","error_description":"old-refresh is revoked"})", OAuthError::Kind::Refused,
         "(invalid_grant)"},
        {401, R"({"error":"invalid_client"})", OAuthError::Kind::Refused, "(invalid_client)"},
        {400, R"({"error":"old-refresh with spaces"})", OAuthError::Kind::Refused, "did not accept the sign-in"},
        {500, "old-refresh", OAuthError::Kind::BadAnswer, "HTTP status 500"},
        {302, "", OAuthError::Kind::BadAnswer, "HTTP status 302"},
        {200, "<html>old-refresh</html>", OAuthError::Kind::BadAnswer, "JSON object"},
        {200, R"(["old-refresh"])", OAuthError::Kind::BadAnswer, "JSON object"},
        {200, R"({"token_type":"Bearer"})", OAuthError::Kind::BadAnswer, "access token"},
        {200, R"({"access_token":""})", OAuthError::Kind::BadAnswer, "access token"},
        {200, R"({"access_token":"a b\r\nc"})", OAuthError::Kind::BadAnswer, "access token"},
        {200, R"({"access_token":"a","token_type":"mac"})", OAuthError::Kind::BadAnswer, "Bearer"},
        {200, R"({"access_token":"a","expires_in":"soon"})", OAuthError::Kind::BadAnswer, "expiry"},
        {200, R"({"access_token":"a","expires_in":-5})", OAuthError::Kind::BadAnswer, "expiry"},
        {200, R"({"access_token":"a","refresh_token":7})", OAuthError::Kind::BadAnswer, "refresh token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        const ScriptedHttpServer server([&](const std::string&) {
            return ScriptedHttpServer::reply(c.status, c.body);
        });
        // Stays empty when nothing is thrown, which the ASSERT below catches before the error is
        // read.
        std::optional<OAuthError> thrown;
        try {
            refreshTokens(settingsFor(server), text::SecretText("old-refresh"));
        } catch (const OAuthError& error) {
            thrown = error;
        }
        ASSERT_TRUE(thrown.has_value());
        EXPECT_EQ(thrown->kind(), c.kind);
        const std::string message = thrown->what();
        // The message must name the host that was asked.
        EXPECT_NE(message.find("127.0.0.1"), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        // Here npos is the wanted result: the token must not appear.
        EXPECT_EQ(message.find("old-refresh"), std::string::npos) << message;
    }
}

TEST(TokenRequests, NoRequestGoesOutWithoutAClientId)
{
    // An answer without an access token would itself give BadAnswer, so a request that did go out
    // could not pass for NoClientId.
    const ScriptedHttpServer server([](const std::string&) { return ScriptedHttpServer::reply(200, "{}"); });
    OAuthSettings settings = settingsFor(server);
    settings.clientId.clear();
    for (const bool redeeming : {true, false}) {
        try {
            if (redeeming)
                redeemCode(settings, "code", text::SecretText("v"), "http://127.0.0.1:1/");
            else
                refreshTokens(settings, text::SecretText("r"));
            // Reached only when the call returned normally; the loop still goes on to the other
            // grant.
            ADD_FAILURE() << "no OAuthError";
        } catch (const OAuthError& error) {
            EXPECT_EQ(error.kind(), OAuthError::Kind::NoClientId);
        }
    }
    // The error kind alone would not show that nothing was sent before the throw.
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace quellix::signin
