// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/redirect_listener.h"

#include "signin/oauth_error.h"
#include "support/loopback_http.h"
#include "support/loopback_listener.h"
#include "support/loopback_port.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>

namespace quellix::signin {
namespace {

using std::chrono::seconds;
using test::HttpAnswer;
using test::loopbackHttp;

// A descriptor that never turns readable: a wait nobody cancels.
class NoCancel {
public:
    // Nothing writes to this pipe, and its write end stays open for the object's whole life. If
    // that end were closed, a poll on the read end would report a hang-up, which could pass for a
    // cancel.
    NoCancel()
    {
        // When pipe() fails no descriptor was opened, and a constructor that throws never runs its
        // destructor, so the -1 placeholders are not closed.
        if (::pipe(ends_) != 0)
            throw std::runtime_error("no pipe");
    }
    ~NoCancel()
    {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    // A copy would close the same two numbers a second time, by then perhaps belonging to another
    // open file or socket.
    NoCancel(const NoCancel&) = delete;
    NoCancel& operator=(const NoCancel&) = delete;
    int descriptor() const { return ends_[0]; }

private:
    int ends_[2] = {-1, -1};
};

TEST(RedirectListener, ListensOnThisComputerAtTheRedirectAddressOrAFreePort)
{
    // Picked before any listener exists, so that the last case can ask for this exact port and be
    // checked against it.
    const std::uint16_t fixed = test::freeLoopbackPort();
    struct Case {
        std::string redirect;
        std::string prefix; // of the address sent, the port following
        std::string path;
        std::uint16_t port; // 0: any
    };
    const Case cases[] = {
        {"", "http://127.0.0.1:", "/", 0},
        {"http://localhost", "http://localhost:", "/", 0},
        {"http://localhost/callback", "http://localhost:", "/callback", 0},
        {"http://127.0.0.1:" + std::to_string(fixed) + "/", "http://127.0.0.1:", "/", fixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.redirect);
        const RedirectListener listener(c.redirect);
        // Even when any port will do, the listener has to report the one it was really bound to,
        // since the redirect address is built from it.
        EXPECT_NE(listener.port(), 0);
        if (c.port != 0) {
            EXPECT_EQ(listener.port(), c.port);
        }
        EXPECT_EQ(listener.redirectUri(), c.prefix + std::to_string(listener.port()) + c.path);
        EXPECT_TRUE(test::acceptsOnLoopback(listener.port()));
    }

    // This socket stays open until the loop below is done, which keeps the port of the last
    // refused address occupied.
    const test::LoopbackListener taken = test::listenOnLoopback("taken port");
    const std::string refused[] = {
        "https://127.0.0.1/",      "http://example.org:8080/",  "http://[::1]:8080/",
        "http://127.0.0.1:99999/", "http://127.0.0.1:/",        "http://127.0.0.1/cb?x=1",
        "http://127.0.0.2/",       "urn:ietf:wg:oauth:2.0:oob", "http://127.0.0.1:" + std::to_string(taken.port) + "/",
    };
    for (const std::string& redirect : refused) {
        SCOPED_TRACE(redirect);
        try {
            const RedirectListener listener(redirect);
            // Reached only if the constructor accepted the address. The failure is recorded
            // without leaving the loop, so the remaining addresses are still tried.
            ADD_FAILURE() << "listens at " << listener.redirectUri();
        } catch (const OAuthError& error) {
            // A malformed address and an occupied port give the same kind, so callers cannot tell
            // them apart by kind alone.
            EXPECT_EQ(error.kind(), OAuthError::Kind::Unreachable);
        }
    }
    ::close(taken.socket);
}

TEST(RedirectListener, OtherRequestsAndSilentConnectionsDoNotEndTheWaitForTheRedirect)
{
    RedirectListener listener("http://127.0.0.1/done");
    const NoCancel cancel;
    // The browser thread fills statuses and page without a lock. The test reads them only after
    // join(), which makes the writes visible here.
    std::vector<int> statuses;
    std::optional<HttpAnswer> page;
    std::thread browser([&] {
        // A connection opened ahead, on which nothing ever comes, stays open meanwhile.
        const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = test::loopbackAddress(listener.port());
        ::connect(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        // Each request waits for its answer before the next is sent, so the statuses arrive in
        // this order. The first two have the wrong path and get 404, even the one with the right
        // state; the POST and the 20000-character query reach the right path and get 400.
        for (const auto& [method, target] : std::vector<std::pair<std::string, std::string>>{
                 {"GET", "/favicon.ico"},
                 {"GET", "/?state=s&code=not-here"},
                 {"POST", "/done?state=s&code=posted"},
                 {"GET", "/done?" + std::string(20000, 'x')},
             })
            statuses.push_back(loopbackHttp(listener.port(), method, target).status);
        // In the query %2B stands for "+", %25 for "%" and a bare "+" for a space, so a%2Bb%25c+d
        // must come out as "a+b%c d". The additional scope parameter must not get in the way.
        page = loopbackHttp(listener.port(), "GET", "/done?code=a%2Bb%25c+d&state=s&scope=openid%20mail");
        ::close(silent);
    });
    // Had one of the earlier requests been taken for the redirect, the code would be "not-here" or
    // "posted", or the call would have thrown.
    const text::SecretText code = listener.waitForCode("s", seconds(60), cancel.descriptor());
    EXPECT_EQ(code.view(), "a+b%c d");
    // The last request is held open until this call supplies its page. Joining the browser first
    // would leave both threads waiting for each other.
    listener.answer(std::nullopt);
    browser.join();
    EXPECT_EQ(statuses, (std::vector<int>{404, 404, 400, 400}));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("Quellix is signed in. You can close this page."), std::string::npos) << page->body;
    // One redirect, and the listener is gone.
    EXPECT_FALSE(test::acceptsOnLoopback(listener.port()));
}

TEST(RedirectListener, ARedirectWithAnotherStateOrAnErrorIsAnsweredAndEndsTheSignIn)
{
    struct Case {
        const char* query;
        OAuthError::Kind kind;
        const char* says; // in the message and on the page
    };
    // A missing state counts as forged just like a wrong one, and the order of the parameters does
    // not matter. The server_error description decodes to "<b>no</b>" and a line break; its markup
    // must reach neither the message nor the page.
    const Case cases[] = {
        {"state=other&code=the-code", OAuthError::Kind::Forged, "not for this sign-in"},
        {"code=the-code", OAuthError::Kind::Forged, "not for this sign-in"},
        {"state=mine&error=access_denied&error_description=The+user+said+no", OAuthError::Kind::Denied,
         "the sign-in was declined: The user said no"},
        {"error=access_denied&state=mine", OAuthError::Kind::Denied, "the sign-in was declined"},
        {"state=mine&error=server_error&error_description=%3Cb%3Eno%3C%2Fb%3E%0A", OAuthError::Kind::Denied,
         "the provider refused the sign-in (server_error)"},
        {"state=mine", OAuthError::Kind::BadAnswer, "without a sign-in code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // One redirect uses a listener up, so each case needs its own.
        RedirectListener listener("");
        const NoCancel cancel;
        std::optional<HttpAnswer> page;
        std::thread browser([&] {
            // An exception leaving a thread's function would end the whole test program. Here a
            // failed request just leaves page empty, which the check after the join reports.
            try {
                page = loopbackHttp(listener.port(), "GET", "/?" + std::string(c.query));
            } catch (const std::runtime_error&) {
            }
        });
        std::optional<OAuthError> thrown;
        try {
            listener.waitForCode("mine", seconds(60), cancel.descriptor());
            // Taken as a good redirect: the browser is not kept waiting for the test to end.
            listener.answer(std::nullopt);
        } catch (const OAuthError& error) {
            thrown = error;
        }
        // Joined before the first ASSERT, because a failing ASSERT returns from the test and
        // destroying a thread that is still joinable terminates the program.
        browser.join();
        ASSERT_TRUE(thrown.has_value());
        EXPECT_EQ(thrown->kind(), c.kind);
        const std::string message = thrown->what();
        // Two of the cases carry "the-code" in the query; a sign-in code is a credential and must
        // not turn up in error text.
        EXPECT_EQ(message.find("the-code"), std::string::npos) << message;
        EXPECT_EQ(message.find('<'), std::string::npos) << message;
        ASSERT_TRUE(page.has_value());
        EXPECT_NE(page->body.find("Quellix could not sign in: "), std::string::npos) << page->body;
        EXPECT_NE(page->body.find("You can close this page."), std::string::npos) << page->body;
        EXPECT_EQ(page->body.find("<b>"), std::string::npos) << page->body;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        // The browser is told the provider's reason as it is.
        if (c.kind == OAuthError::Kind::Denied) {
            EXPECT_NE(page->body.find(c.says), std::string::npos) << page->body;
        }
        // The port is closed after a failed redirect too, not only after a good one.
        EXPECT_FALSE(test::acceptsOnLoopback(listener.port()));
    }
}

TEST(RedirectListener, TheBrowserLearnsWhyACodeWasOfNoUse)
{
    RedirectListener listener("");
    const NoCancel cancel;
    std::optional<HttpAnswer> page;
    std::thread browser([&] { page = loopbackHttp(listener.port(), "GET", "/?state=s&code=c"); });
    listener.waitForCode("s", seconds(60), cancel.descriptor());
    // The code itself was accepted, but what followed failed. The listener sets this reason
    // between its own "could not sign in: " and the closing ". You can close this page.", so the
    // reason carries no full stop.
    listener.answer(std::string("auth.example.test did not accept the sign-in (invalid_grant)"));
    browser.join();
    ASSERT_TRUE(page.has_value());
    EXPECT_NE(page->body.find("Quellix could not sign in: auth.example.test did not accept the sign-in "
                              "(invalid_grant). You can close this page."),
              std::string::npos)
        << page->body;
}

} // namespace
} // namespace quellix::signin
