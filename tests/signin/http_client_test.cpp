// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/http_client.h"

#include "signin/oauth_error.h"
#include "support/file_contents.h"
#include "support/https_file_server.h"
#include "support/scoped_environment.h"
#include "support/scripted_http_server.h"
#include "support/silent_listener.h"
#include "support/temp_folder.h"
#include "support/test_authority.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace quellix::signin {
namespace {

using test::ScriptedHttpServer;

// The kind of OAuthError that `request` throws, and its message; fails the test when it
// throws none.
template <typename Request>
OAuthError thrownBy(Request request)
{
    try {
        // Only OAuthError is caught; any other exception leaves this function and fails the test
        // that called it.
        request();
    } catch (const OAuthError& error) {
        // Returned by value, because the caught object is gone once the handler ends.
        return error;
    }
    // Marks the test as failed but does not leave the function, so a value still has to be
    // returned.
    ADD_FAILURE() << "no OAuthError";
    // BadAnswer is a kind no caller here expects, so the caller's own check of the kind fails as
    // well.
    return OAuthError(OAuthError::Kind::BadAnswer, "none");
}

TEST(HttpClient, PlainHttpGoesToThisComputerOnlyAndNothingConnectsForAnotherHost)
{
    // Were the client to send them anyway, every request would go to this proxy of the test's.
    const ScriptedHttpServer proxy([](const std::string&) { return ScriptedHttpServer::reply(200, "proxied"); });
    // Held in a variable so that the pointers c_str() gives on the next two lines point at text
    // that still exists.
    const std::string proxyAddress = proxy.address();
    const test::ScopedEnvironment http("http_proxy", proxyAddress.c_str());
    const test::ScopedEnvironment all("ALL_PROXY", proxyAddress.c_str());
    const test::ScopedEnvironment none("no_proxy", nullptr);
    struct Case {
        const char* address;
        // What the message must contain: the host as spelled in the address, or the whole address
        // where it has no host.
        const char* named;
    };
    // "127.0.0.1.example.org" begins like the loopback address but is another machine's name, so
    // comparing only the start would let it through. The capitals show that the scheme's case
    // makes no difference, and the ftp address is refused although its host is this computer.
    const Case cases[] = {
        {"http://example.org/mail/config-v1.1.xml", "example.org"},
        {"http://192.0.2.7/token", "192.0.2.7"},
        {"http://127.0.0.1.example.org/token", "127.0.0.1.example.org"},
        {"HTTP://EXAMPLE.ORG/", "EXAMPLE.ORG"},
        {"ftp://127.0.0.1/token", "127.0.0.1"},
        {"file:///etc/hostname", "file:///etc/hostname"},
        {"not an address", "not an address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // The limit of five seconds keeps the test short should a request go out after all.
        const OAuthError error = thrownBy([&] { httpGet(c.address, {std::chrono::seconds(5)}); });
        EXPECT_EQ(error.kind(), OAuthError::Kind::Unreachable);
        EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
    }
    // Shows that the refusals came before any request was sent, not from a failed exchange.
    EXPECT_TRUE(proxy.requests().empty());
}

TEST(HttpClient, GetsFromALoopbackServerAndGivesARedirectBackUnfollowed)
{
    // The space after the path makes the match exact: a request line reads "GET /moved HTTP/1.1",
    // so "/moved-on" would not match.
    const ScriptedHttpServer server([](const std::string& request) {
        if (request.starts_with("GET /moved "))
            return ScriptedHttpServer::reply(302, "", "Location: /config\r\n");
        // Also what the redirect's target would answer, so following it would show up as status
        // 200 and a body.
        return ScriptedHttpServer::reply(200, "<clientConfig/>");
    });
    // Needed on its own because one case reaches the same server as localhost instead of by
    // number.
    const std::string port = std::to_string(server.port());
    struct Case {
        std::string address;
        long status;
        const char* body;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + port + "/config", 200, "<clientConfig/>"},
        {"http://localhost:" + port + "/config", 200, "<clientConfig/>"},
        {"http://127.0.0.1:" + port + "/moved", 302, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // A redirect comes back as an ordinary answer with its status; it does not throw.
        const HttpAnswer answer = httpGet(c.address);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
    }
    // The redirect was not followed: one request per address.
    EXPECT_EQ(server.requests().size(), std::size(cases));
}

TEST(HttpClient, PostsTheFormAsItIsAndReadsTheAnswerIntoASecret)
{
    const ScriptedHttpServer server([](const std::string&) {
        return ScriptedHttpServer::reply(200, "{\"access_token\":\"a\"}");
    });
    // The %2B is encoded already. Were the client to encode the form again, it would arrive as
    // %252B and the last check would fail.
    const text::SecretText form("grant_type=refresh_token&refresh_token=r%2B1&client_id=quellix");
    const SecretHttpAnswer answer = httpPostForm(server.address() + "/token", form);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body.view(), "{\"access_token\":\"a\"}");
    // Must hold before front() is called on the list, which is undefined for an empty one.
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string request = server.requests().front();
    EXPECT_TRUE(request.starts_with("POST /token HTTP/1.1\r\n")) << request;
    EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << request;
    // The blank line ends the headers, so this compares the whole body with the form, byte for
    // byte.
    EXPECT_TRUE(request.ends_with("\r\n\r\n" + std::string(form.view()))) << request;
}

TEST(HttpClient, BoundsEveryRequestInTimeAndSizeAndNamesOnlyTheHost)
{
    // Four times the 1024 bytes allowed below, so the size limit is what stops this answer.
    const ScriptedHttpServer large([](const std::string&) {
        return ScriptedHttpServer::reply(200, std::string(4096, 'x'));
    });
    const test::SilentListener silent;
    // The temporary listener is destroyed at the end of this statement, which leaves its port
    // number without a listener.
    const std::uint16_t closed = test::SilentListener().port(); // nothing listens there any more
    // Distinctive values, so that the checks below can find either one if a message repeats the
    // form.
    const text::SecretText form("code=the-code-itself&code_verifier=the-verifier-itself");
    struct Case {
        std::string address;
        const char* says;
    };
    const Case cases[] = {
        {large.address() + "/token", "more than"},
        {"http://127.0.0.1:" + std::to_string(silent.port()) + "/token", "did not answer within 1 s"},
        {"http://127.0.0.1:" + std::to_string(closed) + "/token", "could not reach 127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto start = std::chrono::steady_clock::now();
        // One second and 1024 bytes: the silent listener meets the first limit, the large answer
        // the second.
        const OAuthError error = thrownBy([&] { httpPostForm(c.address, form, {std::chrono::seconds(1), 1024}); });
        // Far above the limit of one second to allow for a slow machine, but enough to notice a
        // request that is not bounded at all.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(error.kind(), OAuthError::Kind::Unreachable);
        const std::string message = error.what();
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        // The form holds secrets of the sign-in, and error messages may end up on a screen or in a
        // log, so neither value may appear in one.
        EXPECT_EQ(message.find("the-code-itself"), std::string::npos) << message;
        EXPECT_EQ(message.find("the-verifier-itself"), std::string::npos) << message;
    }
}

TEST(HttpClient, TrustsAnHttpsServerOnlyThroughTheSystemsAuthoritiesAndForItsOwnNames)
{
    // Declared first and so destroyed last, after the server that reads its files.
    const test::TempFolder folder;
    // These are the names the certificate is valid for. "localhost" is left out on purpose: it
    // leads to the same server, but under a name the certificate does not cover.
    const test::TestAuthority authority(folder, "DNS:mail.example.test,IP:127.0.0.1");
    test::writeFileContents(folder.file("config.xml"), "<clientConfig/>");
    const test::HttpsFileServer server(folder.path(), authority.file("server.pem"), authority.file("server.key"));
    const std::string port = std::to_string(server.port());

    // With the system's own authorities, the test's authority is unknown.
    const OAuthError unknown = thrownBy([&] { httpGet("https://127.0.0.1:" + port + "/config.xml"); });
    // A certificate that cannot be verified counts as an unreachable server, the same kind as a
    // refused connection.
    EXPECT_EQ(unknown.kind(), OAuthError::Kind::Unreachable);
    EXPECT_NE(std::string(unknown.what()).find("127.0.0.1"), std::string::npos) << unknown.what();

    // The function passed in gathers its verdicts as text, and that text is compared once,
    // outside.
    const std::string report = test::reportTrustingOnly(authority.authorityPem(), [&] {
        std::string verdicts;
        // Server, port and trusted authority are the same for both, so the name alone decides the
        // different outcome.
        for (const char* host : {"127.0.0.1", "localhost"}) {
            try {
                const HttpAnswer answer = httpGet("https://" + std::string(host) + ":" + port + "/config.xml");
                verdicts += std::string(host) + ": " + std::to_string(answer.status) + " " + answer.body + "\n";
            } catch (const OAuthError& error) {
                // Caught inside the loop, so a refusal becomes a line of the report and does not
                // end it.
                verdicts += std::string(host) + ": refused\n";
            }
        }
        return verdicts;
    });
    EXPECT_EQ(report, "127.0.0.1: 200 <clientConfig/>\nlocalhost: refused\n");
}

} // namespace
} // namespace quellix::signin
