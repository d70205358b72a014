// SPDX-License-Identifier: GPL-3.0-or-later
// The test servers for OAuth 2.0 sign-in, end to end: a private Glewlwyd hands out access
// tokens through the authorization-code grant with PKCE, and a private Dovecot takes them for
// AUTHENTICATE XOAUTH2 after asking Glewlwyd about them.
#include "support/dovecot_server.h"
#include "support/glewlwyd_server.h"
#include "support/glewlwyd_tokens.h"
#include "support/loopback_http.h"
#include "support/oauth_servers_test.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

using quellix::test::authorizationAddress;
using quellix::test::DovecotOptions;
using quellix::test::DovecotServer;
using quellix::test::GlewlwydServer;
using quellix::test::HttpAnswer;
using quellix::test::queryValue;
using quellix::test::randomText;
using quellix::test::redeemCode;
using quellix::test::s256Challenge;

// One IMAP connection to 127.0.0.1, spoken line by line; every read is bounded.
class ImapConversation {
public:
    explicit ImapConversation(std::uint16_t port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const timeval bound{10, 0};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        const sockaddr_in address = quellix::test::loopbackAddress(port);
        if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            greeting_ = line();
    }
    ImapConversation(const ImapConversation&) = delete;
    ImapConversation& operator=(const ImapConversation&) = delete;
    ~ImapConversation() { ::close(socket_); }

    const std::string& greeting() const { return greeting_; }

    // Sends `tag` `command` and gives every line up to the tagged one, that one last. A
    // continuation request (a server's account of a refused token) is answered with an empty
    // line, as SASL asks.
    std::vector<std::string> command(const std::string& tag, const std::string& command)
    {
        send(tag + " " + command + "\r\n");
        std::vector<std::string> lines;
        while (true) {
            lines.push_back(line());
            if (lines.back().empty() || lines.back().starts_with(tag + " "))
                return lines;
            if (lines.back().starts_with("+"))
                send("\r\n");
        }
    }

private:
    void send(const std::string& bytes) const { ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    // The next line without its CRLF; empty when the connection ends or stays silent.
    std::string line()
    {
        while (buffered_.find("\r\n") == std::string::npos) {
            char bytes[1024];
            const ssize_t got = ::recv(socket_, bytes, sizeof bytes, 0);
            if (got <= 0)
                return {};
            buffered_.append(bytes, static_cast<std::size_t>(got));
        }
        const std::size_t end = buffered_.find("\r\n");
        std::string text = buffered_.substr(0, end);
        buffered_.erase(0, end + 2);
        return text;
    }

    int socket_;
    std::string greeting_;
    std::string buffered_;
};

std::string xoauth2(const std::string& user, const std::string& token)
{
    return quellix::test::gnutlsBase64("user=" + user + "\x01" + "auth=Bearer " + token + "\x01\x01");
}

using OAuthServerTest = quellix::test::OAuthServersTest;

TEST_F(OAuthServerTest, CodeWithPkceGivesATokenDovecotTakesForXoauth2AndATamperedOneIsRefused)
{
    GlewlwydServer authorization;
    DovecotOptions imapOptions;
    imapOptions.user = authorization.options().email;
    imapOptions.oauth2UserinfoUrl = authorization.userinfoEndpoint();
    DovecotServer imap(imapOptions);
    imap.addMessage("INBOX", "Subject: signed in with a token\r\n\r\nHello\r\n");

    const std::string verifier = randomText(64);
    const std::string state = randomText(16);
    const std::string redirect = authorization.signInAndConsent(authorizationAddress(
        authorization, state, "&code_challenge=" + s256Challenge(verifier) + "&code_challenge_method=S256"));
    ASSERT_TRUE(redirect.starts_with(authorization.options().redirectUri)) << redirect;
    EXPECT_EQ(queryValue(redirect, "state"), state);
    const std::string code = queryValue(redirect, "code");
    ASSERT_FALSE(code.empty()) << redirect;

    const HttpAnswer tokens = redeemCode(authorization, code, "&code_verifier=" + verifier);
    ASSERT_EQ(tokens.status, 200) << tokens.body;
    const nlohmann::json answer = nlohmann::json::parse(tokens.body);
    const std::string accessToken = answer.value("access_token", "");
    ASSERT_FALSE(accessToken.empty()) << tokens.body;
    EXPECT_FALSE(answer.value("refresh_token", "").empty()) << tokens.body;

    {
        ImapConversation session(imap.port());
        ASSERT_TRUE(session.greeting().starts_with("* OK")) << session.greeting() << "\n" << imap.log();
        const auto signedIn = session.command("a1", "AUTHENTICATE XOAUTH2 " + xoauth2(imapOptions.user, accessToken));
        ASSERT_TRUE(signedIn.back().starts_with("a1 OK")) << signedIn.back() << "\n" << imap.log();
        // A server can take a token for another user at AUTHENTICATE: only the mailbox proves it.
        const auto selected = session.command("a2", "SELECT INBOX");
        EXPECT_TRUE(selected.back().starts_with("a2 OK")) << selected.back();
        EXPECT_NE(std::find(selected.begin(), selected.end(), "* 1 EXISTS"), selected.end());
    }

    std::string tampered = accessToken;
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    ImapConversation session(imap.port());
    const auto refused = session.command("b1", "AUTHENTICATE XOAUTH2 " + xoauth2(imapOptions.user, tampered));
    EXPECT_TRUE(refused.back().starts_with("b1 NO")) << refused.back();
}

TEST_F(OAuthServerTest, ThePublicClientGetsNoCodeWithoutPkceAndNoTokenForTheWrongVerifier)
{
    GlewlwydServer authorization;
    const std::string state = randomText(16);
    const std::string withoutChallenge = authorization.signInAndConsent(authorizationAddress(authorization, state, ""));
    EXPECT_TRUE(queryValue(withoutChallenge, "code").empty()) << withoutChallenge;
    EXPECT_FALSE(queryValue(withoutChallenge, "error").empty()) << withoutChallenge;

    // A fresh code for each request: a refused one may spend it.
    const std::string verifier = randomText(64);
    for (const std::string& verifierField : {"&code_verifier=" + randomText(64), std::string()}) {
        const std::string redirect = authorization.signInAndConsent(authorizationAddress(
            authorization, state, "&code_challenge=" + s256Challenge(verifier) + "&code_challenge_method=S256"));
        const std::string code = queryValue(redirect, "code");
        ASSERT_FALSE(code.empty()) << redirect;
        const HttpAnswer refused = redeemCode(authorization, code, verifierField);
        EXPECT_NE(refused.status, 200) << verifierField << ": " << refused.body;
    }
}

} // namespace
