// SPDX-License-Identifier: GPL-3.0-or-later
// The whole sign-in against a real authorization server (a private Glewlwyd on loopback): the
// test plays the user's browser where the program would open the authorization address.
#include "signin/sign_in_flow.h"

#include "signin/oauth_error.h"
#include "signin/token_requests.h"
#include "support/glewlwyd_server.h"
#include "support/loopback_http.h"
#include "support/loopback_port.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace quellix::signin {
namespace {

using std::chrono::seconds;
using std::chrono::steady_clock;
using test::GlewlwydServer;
using test::HttpAnswer;

// The user's browser on a thread of its own, as the real one runs beside the program: what it
// does once the program opened the address, and what it was answered or what failed.
class Browser {
public:
    Browser() = default;
    // The running thread holds a pointer to this object, so it must stay where it is. Deleting the
    // copies also leaves the class without moves.
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;
    // Covers tests that leave early: destroying a std::thread that is still joinable terminates
    // the program.
    ~Browser() { join(); }

    // Returns at once, because it is called from inside signIn(), which must get on to waiting for
    // the redirect. Run in place, the steps would wait for an answer that signIn() is not yet
    // there to give.
    void start(std::function<HttpAnswer()> steps)
    {
        thread_ = std::thread([this, steps = std::move(steps)] {
            try {
                page_ = steps();
            } catch (const std::exception& error) {
                // An exception must not leave the thread's function, or the program would end. Its
                // text is kept so that the test can report it after the join.
                failure_ = error.what();
            }
        });
    }

    // May be called more than once: the tests call it before reading results and the destructor
    // calls it again. It does nothing if the thread was never started or is already joined.
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    // Call this and failure() only after join(), as the thread writes both fields without a lock.
    const std::optional<HttpAnswer>& page() const { return page_; }
    const std::string& failure() const { return failure_; }

private:
    std::thread thread_;
    std::optional<HttpAnswer> page_;
    std::string failure_;
};

// The port and target of a redirect address on 127.0.0.1 ("http://127.0.0.1:PORT/PATH?…").
HttpAnswer follow(const std::string& redirect)
{
    const std::string prefix = "http://127.0.0.1:";
    // An address elsewhere, or one spelled with localhost, ends up as the browser's failure text
    // instead of being requested.
    if (!redirect.starts_with(prefix))
        throw std::runtime_error("the redirect does not come to this computer: " + redirect);
    const std::size_t pathStart = redirect.find('/', prefix.size());
    const auto port = static_cast<std::uint16_t>(std::stoul(redirect.substr(prefix.size(), pathStart - prefix.size())));
    return test::loopbackHttp(port, "GET", redirect.substr(pathStart));
}

// Swaps one query value and leaves the rest alone: with name "state" and value "y",
// "?state=abc&code=x" becomes "?state=y&code=x". The name must be present in the address.
std::string replacedQueryValue(std::string address, const std::string& name, const std::string& value)
{
    // The value comes back still percent-encoded, as the login_hint check below shows, so it can
    // be searched for literally in the address.
    const std::string old = test::queryValue(address, name);
    const std::size_t at = address.find(name + "=" + old);
    return address.replace(at + name.size() + 1, old.size(), value);
}

class SignInFlow : public ::testing::Test {
protected:
    // One server is shared by the tests of this suite. Where none can run, server_ stays null, and
    // SetUp() ends each test before anything uses it.
    static void SetUpTestSuite()
    {
        if (!GlewlwydServer::unavailable().empty())
            return;
        // Glewlwyd compares the redirect address literally: the flow listens on this port.
        test::GlewlwydOptions options;
        // The port has to be settled before the server starts, because the server is given the
        // full redirect address as an option. SetUp() hands the same address to the flow.
        options.redirectUri = "http://127.0.0.1:" + std::to_string(test::freeLoopbackPort()) + "/";
        server_ = std::make_unique<GlewlwydServer>(options);
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override
    {
        // FAIL and GTEST_SKIP both return from SetUp(), and the test body then does not run, so
        // server_ is never null below this block.
        if (const std::string why = GlewlwydServer::unavailable(); !why.empty()) {
            if (GlewlwydServer::requiredHere())
                FAIL() << "no Glewlwyd in CI: " << why;
            GTEST_SKIP() << "no Glewlwyd to test against: " << why;
        }
        // The fixture object is new for each test, so changes a test makes to request_ do not
        // carry over to the next.
        request_.settings.authorizationUrl = server_->authorizationEndpoint();
        request_.settings.tokenUrl = server_->tokenEndpoint();
        request_.settings.scopes = {"openid", "mail"};
        request_.settings.clientId = server_->options().clientId;
        request_.settings.redirectUri = server_->options().redirectUri;
        request_.loginHint = server_->options().email;
        request_.wait = seconds(60);
    }

    // The user's claims for `accessToken`, or the status Glewlwyd refused it with.
    static HttpAnswer userinfo(const text::SecretText& accessToken)
    {
        return server_->request("GET", "/api/oidc/userinfo",
                                {"Authorization: Bearer " + std::string(accessToken.view())});
    }

    // Gives the OAuthError that the call threw, or nothing if it returned normally. Exceptions of
    // other types pass through and fail the test.
    static std::optional<OAuthError> thrownBy(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const OAuthError& error) {
            return error;
        }
        return std::nullopt;
    }

    static std::unique_ptr<GlewlwydServer> server_;
    SignInRequest request_;
};

std::unique_ptr<GlewlwydServer> SignInFlow::server_;

TEST_F(SignInFlow, GivesTokensTheProviderTakesAndARefreshRotatesTheRefreshToken)
{
    Browser browser;
    std::vector<std::string> opened;
    int faviconStatus = 0;
    const SignInCancel cancel;
    // Blocks this thread until the tokens are there. Meanwhile the browser thread, started from
    // the callback, signs in at the server and brings the redirect back.
    const Tokens tokens = signIn(
        request_,
        [&](const std::string& address) {
            opened.push_back(address);
            // The address is copied because the callback's parameter may be gone while the thread
            // still runs. The other captures are locals that outlive the join below.
            browser.start([&, address] {
                // Asks for something else on the same port first, as browsers do. It must get a
                // 404 without ending the wait for the real redirect.
                const HttpAnswer favicon = follow(server_->options().redirectUri + "favicon.ico");
                faviconStatus = favicon.status;
                return follow(server_->signInAndConsent(address));
            });
        },
        cancel);
    browser.join();
    // A browser failure is reported first, together with the server's log, since the checks after
    // it would only show its consequences.
    ASSERT_EQ(browser.failure(), "") << server_->log();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(test::queryValue(opened[0], "login_hint"), "tester%40example.org");
    EXPECT_EQ(faviconStatus, 404);
    ASSERT_TRUE(browser.page().has_value());
    EXPECT_NE(browser.page()->body.find("Quellix is signed in. You can close this page."), std::string::npos);

    const HttpAnswer claims = userinfo(tokens.accessToken);
    EXPECT_EQ(claims.status, 200) << claims.body;
    EXPECT_NE(claims.body.find(server_->options().email), std::string::npos) << claims.body;
    EXPECT_FALSE(tokens.refreshToken.empty());
    // The clock is read after the tokens came, so an expiry one hour from the answer cannot lie
    // beyond it. With an answer at 12:00:05 and this line at 12:00:07, the expiry 13:00:05 falls
    // between 12:58:07 and 13:00:07.
    const auto hour = std::chrono::system_clock::now() + std::chrono::hours(1);
    EXPECT_GT(tokens.expiry, hour - std::chrono::minutes(2));
    EXPECT_LE(tokens.expiry, hour);
    // The address passes through the browser and may stay in its history, so neither the access
    // token nor the PKCE verifier may appear in it.
    for (const std::string& address : opened) {
        EXPECT_EQ(address.find(tokens.accessToken.view()), std::string::npos);
        EXPECT_EQ(address.find("code_verifier"), std::string::npos);
    }

    const Tokens renewed = refreshTokens(request_.settings, tokens.refreshToken);
    EXPECT_EQ(userinfo(renewed.accessToken).status, 200);
    EXPECT_NE(renewed.accessToken, tokens.accessToken);
    // Glewlwyd's refresh tokens are good for one use: the answer brings the next one.
    EXPECT_FALSE(renewed.refreshToken.empty());
    EXPECT_NE(renewed.refreshToken, tokens.refreshToken);

    // The first refresh token was spent by the renewal above, so using it again must be refused.
    const std::optional<OAuthError> replayed = thrownBy([&] { refreshTokens(request_.settings, tokens.refreshToken); });
    ASSERT_TRUE(replayed.has_value());
    EXPECT_EQ(replayed->kind(), OAuthError::Kind::Refused);
    // Error text may end up in logs or on screen, so it must not quote the tokens.
    for (const text::SecretText* secret : {&tokens.accessToken, &tokens.refreshToken, &renewed.accessToken})
        EXPECT_EQ(std::string(replayed->what()).find(secret->view()), std::string::npos) << replayed->what();
}

TEST_F(SignInFlow, ARedirectWithAnotherStateIsForgedAndTheBrowserIsToldSo)
{
    Browser browser;
    std::string code;
    const SignInCancel cancel;
    const std::optional<OAuthError> thrown = thrownBy([&] {
        signIn(
            request_,
            [&](const std::string& address) {
                browser.start([&, address] {
                    // A genuine sign-in with a valid code; only the state is changed afterwards.
                    // The rejection can therefore come from nothing but the state.
                    const std::string redirect = server_->signInAndConsent(address);
                    code = test::queryValue(redirect, "code");
                    return follow(replacedQueryValue(redirect, "state", "someone-elses"));
                });
            },
            cancel);
    });
    browser.join();
    ASSERT_EQ(browser.failure(), "") << server_->log();
    ASSERT_TRUE(thrown.has_value());
    EXPECT_EQ(thrown->kind(), OAuthError::Kind::Forged);
    // Searching for an empty string always succeeds at position 0, so without a code the next
    // check would fail for a misleading reason.
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(std::string(thrown->what()).find(code), std::string::npos) << thrown->what();
    ASSERT_TRUE(browser.page().has_value());
    EXPECT_NE(browser.page()->body.find("Quellix could not sign in: "), std::string::npos);
}

TEST_F(SignInFlow, TheUserDecliningEndsTheSignInAsDenied)
{
    Browser browser;
    const SignInCancel cancel;
    const std::optional<OAuthError> thrown = thrownBy([&] {
        signIn(
            request_,
            [&](const std::string& address) {
                // What the provider sends the browser back with when the user says no.
                const std::string state = test::queryValue(address, "state");
                // Sends back the state of this very sign-in; with another one the redirect would
                // count as forged instead of denied. The server's login pages are not visited,
                // only its registered redirect address is used.
                browser.start([&, state] {
                    return follow(server_->options().redirectUri +
                                  "?error=access_denied&error_description=The+user+declined&state=" + state);
                });
            },
            cancel);
    });
    browser.join();
    ASSERT_EQ(browser.failure(), "");
    ASSERT_TRUE(thrown.has_value());
    EXPECT_EQ(thrown->kind(), OAuthError::Kind::Denied);
    // The plus signs of the description must have been decoded to spaces.
    EXPECT_NE(std::string(thrown->what()).find("The user declined"), std::string::npos) << thrown->what();
}

// These end before any token request: no authorization server is needed.
class SignInWait : public ::testing::Test {
protected:
    // With no redirect address set, the listener takes a free port, so these tests need no port
    // agreed beforehand.
    SignInWait()
    {
        request_.settings.authorizationUrl = "https://auth.example.test/authorize";
        request_.settings.tokenUrl = "https://auth.example.test/token";
        request_.settings.scopes = {"mail"};
        request_.settings.clientId = "quellix-test";
    }

    // How signIn() ended, and how long it took.
    std::pair<std::optional<OAuthError>, steady_clock::duration> signInTimed(const SignInCancel& cancel,
                                                                             const std::function<void()>& opened = {})
    {
        // The steady clock is not affected by changes to the system time, so the measured
        // durations hold.
        const auto start = steady_clock::now();
        try {
            signIn(
                request_,
                [&](const std::string&) {
                    // Counts how often signIn() asked for a browser, which lets a test prove that
                    // it never did.
                    ++opened_;
                    // Calling an empty std::function throws std::bad_function_call, and most
                    // callers here pass none.
                    if (opened)
                        opened();
                },
                cancel);
        } catch (const OAuthError& error) {
            return {error, steady_clock::now() - start};
        }
        return {std::nullopt, steady_clock::now() - start};
    }

    SignInRequest request_;
    int opened_ = 0;
};

TEST_F(SignInWait, ABrowserThatNeverComesBackEndsTheWaitAtItsBound)
{
    request_.wait = seconds(1);
    const SignInCancel cancel;
    const auto [thrown, took] = signInTimed(cancel);
    ASSERT_TRUE(thrown.has_value());
    EXPECT_EQ(thrown->kind(), OAuthError::Kind::TimedOut);
    EXPECT_EQ(opened_, 1);
    // The lower bound shows that the full second was waited out; the upper one is loose so that a
    // slow machine does not fail the test.
    EXPECT_GE(took, seconds(1));
    EXPECT_LT(took, seconds(30));
}

TEST_F(SignInWait, CancellingFromAnotherThreadEndsTheWaitAtOnce)
{
    SignInCancel cancel;
    std::thread canceller;
    // The cancelling thread is started only once the browser would be opened, so the cancel cannot
    // come before the sign-in has begun.
    const auto [thrown, took] = signInTimed(cancel, [&] {
        canceller = std::thread([&] {
            // Gives signIn() time to return from the callback and settle into its wait, which is
            // what the cancel is meant to interrupt.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            cancel.cancel();
            // A second cancel must do no harm and must not change the outcome.
            cancel.cancel();
        });
    });
    // Joined before the first ASSERT, whose early return would otherwise destroy a joinable thread
    // and terminate the program.
    canceller.join();
    ASSERT_TRUE(thrown.has_value());
    EXPECT_EQ(thrown->kind(), OAuthError::Kind::Cancelled);
    EXPECT_LT(took, seconds(30));
    EXPECT_TRUE(cancel.cancelled());
}

TEST_F(SignInWait, NothingOpensWhenCancelledBeforeOrWithoutAClientId)
{
    SignInCancel cancelled;
    // No sign-in is running yet. The cancel has to be remembered and end the one started
    // afterwards.
    cancelled.cancel();
    EXPECT_EQ(signInTimed(cancelled).first->kind(), OAuthError::Kind::Cancelled);

    request_.settings.clientId.clear();
    // A fresh cancel that is never triggered, so the result can only come from the missing client
    // id.
    const SignInCancel cancel;
    EXPECT_EQ(signInTimed(cancel).first->kind(), OAuthError::Kind::NoClientId);
    // The counter runs across both attempts, so zero means that neither of them opened a browser.
    EXPECT_EQ(opened_, 0);
}

} // namespace
} // namespace quellix::signin
