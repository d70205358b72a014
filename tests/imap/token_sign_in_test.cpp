// SPDX-License-Identifier: GPL-3.0-or-later
// Signing in to a mailbox with an OAuth 2.0 access token: against a real Dovecot that asks a
// real Glewlwyd about the token, and against scripted servers for the exact bytes and for
// answers a real server does not give.
#include "imap/bearer_response.h"
#include "imap/imap_session.h"

#include "support/dovecot_server.h"
#include "support/glewlwyd_server.h"
#include "support/glewlwyd_tokens.h"
#include "support/oauth_servers_test.h"
#include "support/openssl_fingerprint.h"
#include "support/process_mappings.h"
#include "support/scripted_imap_server.h"
#include "support/session_failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quellix::imap {
namespace {

using test::DovecotOptions;
using test::DovecotServer;
using test::GlewlwydOptions;
using test::GlewlwydServer;
using test::ScriptedCommand;
using test::ScriptedImapServer;
using test::ScriptedReply;

// Opens ImapSession objects with an access token and checks what they send, report and leave in
// memory. The tests built on TokenSignInTest start an authorization server first, point an IMAP
// server at it and take a token from it, since the later steps read the address and user of the
// earlier ones. The scripted tests use SignInScript instead, which remembers the tag of
// AUTHENTICATE so that a reply to an untagged line can still finish that command. Signing in
// happens while the session is constructed, so a refusal arrives as an ImapError thrown from the
// constructor.
const char* mechanismName(Authentication mechanism)
{
    return mechanism == Authentication::XOAuth2 ? "XOAUTH2" : "OAUTHBEARER";
}

class TokenSignInTest : public test::OAuthServersTest {
protected:
    // The mailbox user is the email of the authorization server's own user, so that the token and
    // the mailbox name the same person. The authorization server must already exist, as its
    // userinfo address is read here. TLS is switched on for every test because optionsFor may ask
    // for the TLS port and reads the certificate file whatever the security is.
    static DovecotOptions imapFor(const GlewlwydServer& authorization)
    {
        DovecotOptions options;
        options.user = authorization.options().email;
        options.oauth2UserinfoUrl = authorization.userinfoEndpoint();
        options.tls = true;
        return options;
    }

    // Only Security::Tls goes to the TLS port; StartTls begins in plain text and so shares the
    // ordinary port with Plain. No password is set, which leaves the token as the one credential
    // in the options.
    static SessionOptions optionsFor(const DovecotServer& server, Authentication mechanism, const std::string& token,
                                     Security security = Security::Plain)
    {
        SessionOptions options;
        options.address = {security, server.options().user, "127.0.0.1",
                           security == Security::Tls ? server.tlsPort() : server.port(), "INBOX"};
        options.authentication = mechanism;
        options.accessToken = token;
        options.acceptedFingerprint = test::opensslFingerprint(server.certificateFile());
        options.timeout = std::chrono::seconds(10);
        return options;
    }
};

TEST_F(TokenSignInTest, EitherMechanismSignsInOverEverySecurityAndFetches)
{
    GlewlwydServer authorization;
    DovecotServer imap(imapFor(authorization));
    imap.addMessage("INBOX", "Subject: signed in with a token\r\n\r\nHello\r\n");
    const std::string token = test::signedInTokens(authorization).accessToken;
    struct Case {
        Authentication mechanism;
        Security security;
    };
    // Four pairs stand for the six possible ones: each mechanism runs once in plain text and once
    // encrypted, XOAUTH2 through STARTTLS and OAUTHBEARER through TLS from the first byte. The
    // same token serves all four sessions.
    for (const Case c :
         {Case{Authentication::XOAuth2, Security::Plain}, Case{Authentication::OAuthBearer, Security::Plain},
          Case{Authentication::XOAuth2, Security::StartTls}, Case{Authentication::OAuthBearer, Security::Tls}}) {
        SCOPED_TRACE(std::string(mechanismName(c.mechanism)) + " " + std::to_string(static_cast<int>(c.security)));
        try {
            ImapSession session(optionsFor(imap, c.mechanism, token, c.security));
            const std::vector<FetchedHeader> headers = session.fetchHeaders(0);
            ASSERT_EQ(headers.size(), 1u);
            EXPECT_EQ(headers[0].subject, "signed in with a token");
        } catch (const ImapError& error) {
            // The server's log is added because the error alone tells only the client's side of a
            // failed sign-in.
            ADD_FAILURE() << error.what() << "\n" << imap.log();
        }
    }
}

TEST_F(TokenSignInTest, TamperedOrExpiredTokenIsALoginFailureThatNeverShowsTheToken)
{
    GlewlwydOptions shortLived;
    // Two seconds is shorter than the four-second sleep below, so the untouched token is past its
    // lifetime in the second case however fast the first one ran.
    shortLived.accessTokenSeconds = 2;
    GlewlwydServer authorization(shortLived);
    DovecotServer imap(imapFor(authorization));
    const std::string token = test::signedInTokens(authorization).accessToken;
    std::string tampered = token;
    // Changes one character in the middle and keeps the length. Writing B where an A already
    // stands guarantees a difference, and both are letters a bearer token may hold, so the token
    // is still sent and it is the server that refuses it.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        std::string token;
    };
    // The tampered token is tried first and without the wait, so that its change is tested apart
    // from the deliberate expiry.
    const Case cases[] = {{"tampered", tampered}, {"expired", token}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.token == token)
            std::this_thread::sleep_for(std::chrono::seconds(4));
        for (const Authentication mechanism : {Authentication::XOAuth2, Authentication::OAuthBearer}) {
            const ImapError error = test::sessionFailureOf(optionsFor(imap, mechanism, c.token));
            const std::string message = error.what();
            EXPECT_EQ(error.failure(), ImapFailure::Login) << message;
            EXPECT_NE(message.find("refused the sign-in of " + imap.options().user), std::string::npos) << message;
            EXPECT_EQ(message.find(c.token), std::string::npos) << message;
            // Half the token is searched for as well, to catch a message that quotes it cut short.
            // With 10 characters the half is indexes 0 to 4 and the tampered character is at 5, so
            // this half is the same in both cases and belongs to the real token too.
            EXPECT_EQ(message.find(c.token.substr(0, c.token.size() / 2)), std::string::npos) << message;
        }
    }
}

// What a core dump of a hung run would show: the session writes the encoded token into
// libetpan's stream buffer for AUTHENTICATE.
TEST_F(TokenSignInTest, AfterTheSignInTheTokenAsSentIsInNoMemoryACoreDumpHolds)
{
    // A non-empty text is the reason why memory can't be searched here. It is asked before the
    // servers start, so that a skipped run costs nothing.
    if (const std::string why = test::memorySearchUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    GlewlwydServer authorization;
    DovecotServer imap(imapFor(authorization));
    imap.addMessage("INBOX", "Subject: hello\r\n\r\nHello\r\n");
    const text::SecretText token(test::signedInTokens(authorization).accessToken);
    // Refused or taken, over plain text and TLS.
    for (const text::SecretText& sent : {token, text::SecretText(test::randomSecret(64))}) {
        for (const Security security : {Security::Plain, Security::Tls}) {
            // The token is left empty here and set from the SecretText on the next line, which
            // avoids making a plain std::string of it just for the call.
            SessionOptions options = optionsFor(imap, Authentication::XOAuth2, "", security);
            options.accessToken = sent;
            // Builds the response from the same user, host, port and token as the session gets, so
            // the search below looks for the form that is sent and not for the raw token. It stays
            // alive during both searches, so finding nothing also depends on SecretText keeping
            // its own bytes out of what the search covers.
            const std::optional<text::SecretText> response =
                bearerResponse(Authentication::XOAuth2, {options.address.user, "127.0.0.1", options.address.port},
                               sent);
            ASSERT_TRUE(response);
            try {
                ImapSession session(options);
                // The first search runs while the session is open and its stream buffer still
                // exists. The one after the try block runs once the session is gone, and it is the
                // only one reached when the constructor throws.
                EXPECT_EQ(test::placesOfEitherHalf(response->view()), std::vector<std::string>{});
                EXPECT_EQ(session.fetchHeaders(0).size(), 1u);
            } catch (const ImapError& error) {
                EXPECT_NE(&sent, &token) << error.what();
            }
            EXPECT_EQ(test::placesOfEitherHalf(response->view()), std::vector<std::string>{});
        }
    }
}

// A scripted server that offers `capabilities` and lets `signIn` answer AUTHENTICATE, the
// lines sent after it (with an empty text) and any later command, given the tag of the
// AUTHENTICATE; where it gives nothing, the standard reply goes.
class SignInScript {
public:
    using SignIn =
        std::function<std::optional<ScriptedReply>(const ScriptedCommand& command, const std::string& authenticateTag)>;

    // The handler decides in a fixed order. AUTHENTICATE stores its tag first, so signIn is
    // already asked about that very command; CAPABILITY is answered here even after the sign-in;
    // before any AUTHENTICATE the tag is empty and signIn is not asked. The handler captures this,
    // so the object must stay where it was built.
    SignInScript(std::string capabilities, SignIn signIn)
        : server_([this, capabilities = std::move(capabilities), signIn = std::move(signIn)](const ScriptedCommand& c) {
              if (c.text.starts_with("AUTHENTICATE"))
                  tag_ = c.tag;
              if (c.text == "CAPABILITY")
                  return ScriptedReply{"* CAPABILITY " + capabilities + "\r\n" + c.tag + " OK done\r\n"};
              if (!tag_.empty())
                  if (std::optional<ScriptedReply> reply = signIn(c, tag_))
                      return *reply;
              return ScriptedImapServer::standardReply(c);
          })
    {
    }

    // The timeout of two seconds keeps the cases short in which the script falls silent, as the
    // session waits it out there.
    SessionOptions options(Authentication mechanism, std::string_view user = "tester@example.org",
                           std::string_view token = kToken)
    {
        SessionOptions options;
        options.address = {Security::Plain, std::string(user), "127.0.0.1", server_.port(), "INBOX"};
        options.authentication = mechanism;
        options.accessToken = token;
        options.timeout = std::chrono::seconds(2);
        return options;
    }

    std::vector<ScriptedCommand> commands() const { return server_.commands(); }
    bool received(const std::string& start) const { return server_.received(start); }

    // Letters, digits and each other character RFC 6750 allows in a bearer token.
    static constexpr const char* kToken = "ya29.a0-b_c~d+e/f==";

private:
    // Declared before server_ because the server's handler uses it: it exists before the first
    // command can arrive and is destroyed only after the server.
    std::string tag_;
    ScriptedImapServer server_;
};

const std::string kBearerCapabilities = "IMAP4rev1 AUTH=XOAUTH2 AUTH=OAUTHBEARER";

// Takes whatever response is sent without looking at it; the tests compare the bytes afterwards.
// The untagged response line arrives with an empty text, and its OK must carry the tag of
// AUTHENTICATE. Other commands get nothing here and so the standard reply.
std::optional<ScriptedReply> acceptAuthenticate(const ScriptedCommand& command, const std::string& tag)
{
    // AUTHENTICATE and its space fill indexes 0 to 12, so the search starts at the mechanism's
    // name. In "AUTHENTICATE XOAUTH2 abc" it finds the space at 20, which means the response came
    // along and OK follows; in "AUTHENTICATE XOAUTH2" it finds none, and the continuation asks for
    // it.
    if (command.text.starts_with("AUTHENTICATE"))
        return ScriptedReply{command.text.find(' ', 13) == std::string::npos ? "+ \r\n" : tag + " OK signed in\r\n"};
    if (command.text.empty())
        return ScriptedReply{tag + " OK signed in\r\n"};
    return std::nullopt;
}

TEST(TokenSignInScripted, EachMechanismSendsItsResponseOnTheLineOrAfterTheContinuation)
{
    struct Case {
        Authentication mechanism;
        bool initialResponse;
        std::string user;
        std::string message;
    };
    const std::string token = SignInScript::kToken;
    // The literals break after \x01 because a hex escape takes in every hex digit that follows,
    // and the a of auth is one. PORT stands for the port, which is known only once the scripted
    // server runs.
    const Case cases[] = {
        {Authentication::XOAuth2, true, "tester@example.org",
         "user=tester@example.org\x01"
         "auth=Bearer " +
             token + "\x01\x01"},
        {Authentication::XOAuth2, false, "tester@example.org",
         "user=tester@example.org\x01"
         "auth=Bearer " +
             token + "\x01\x01"},
        // RFC 7628's GS2 header writes ',' and '=' of the user as =2C and =3D.
        {Authentication::OAuthBearer, true, "a,b=c@example.org",
         "n,a=a=2Cb=3Dc@example.org,\x01host=127.0.0.1\x01port=PORT\x01"
         "auth=Bearer " +
             token + "\x01\x01"},
        {Authentication::OAuthBearer, false, "tester@example.org",
         "n,a=tester@example.org,\x01host=127.0.0.1\x01port=PORT\x01"
         "auth=Bearer " +
             token + "\x01\x01"},
    };
    for (const Case& c : cases) {
        const std::string name = mechanismName(c.mechanism);
        SCOPED_TRACE(name + (c.initialResponse ? " with SASL-IR" : " without SASL-IR"));
        SignInScript server(kBearerCapabilities + (c.initialResponse ? " SASL-IR" : ""), acceptAuthenticate);
        const SessionOptions options = server.options(c.mechanism, c.user);
        std::string message = c.message;
        // XOAUTH2 messages name no host or port, so nothing is replaced in them.
        if (const std::size_t port = message.find("PORT"); port != std::string::npos)
            message.replace(port, 4, std::to_string(options.address.port));
        const std::string encoded = test::gnutlsBase64(message);
        try {
            ImapSession session(options);
        } catch (const ImapError& error) {
            ADD_FAILURE() << error.what();
        }
        std::vector<std::string> sent;
        // Rebuilds each line without the changing part of its tag: "x12 SELECT INBOX" becomes "x
        // SELECT INBOX". An untagged line has an empty text and stands whole in the tag field, so
        // it is kept as it is.
        for (const ScriptedCommand& command : server.commands())
            sent.push_back(command.text.empty() ? command.tag : command.tag.substr(0, 1) + " " + command.text);
        // The match must be at index 1, right after the one character kept of the tag. The checks
        // below then drop two characters, that one and the space.
        const auto authenticate = std::find_if(sent.begin(), sent.end(),
                                               [](const std::string& line) { return line.find(" AUTHENTICATE") == 1; });
        ASSERT_NE(authenticate, sent.end());
        if (c.initialResponse) {
            EXPECT_EQ(authenticate->substr(2), "AUTHENTICATE " + name + " " + encoded);
        } else {
            EXPECT_EQ(authenticate->substr(2), "AUTHENTICATE " + name);
            ASSERT_NE(authenticate + 1, sent.end());
            EXPECT_EQ(*(authenticate + 1), encoded);
        }
        // The mailbox is opened after the sign-in, which is how the session knows it worked.
        EXPECT_TRUE(server.received("SELECT INBOX"));
    }
}

TEST(TokenSignInScripted, RefusalsEndAsLoginFailuresWithinTheTimeoutAndNeverShowTheToken)
{
    const std::string token = SignInScript::kToken;
    // What Gmail and Dovecot send before the NO: an account of the refusal as a continuation.
    const std::string failureDetails = "+ " + test::gnutlsBase64(R"({"status":"401","schemes":"bearer"})") + "\r\n";
    // The emptyLineSent field says whether the session must answer a continuation that describes
    // the failure with an empty line, which lets the server go on to its NO.
    struct Case {
        const char* what;
        bool initialResponse;
        SignInScript::SignIn answer;
        ImapFailure failure;
        const char* said;
        bool emptyLineSent;
    };
    const auto isAuthenticate = [](const ScriptedCommand& c) { return c.text.starts_with("AUTHENTICATE"); };
    const Case cases[] = {
        {"NO at once", true,
         [=](const ScriptedCommand& c, const std::string& tag) -> std::optional<ScriptedReply> {
             // An empty reply, unlike std::nullopt, keeps the standard reply from being sent for
             // later commands.
             return ScriptedReply{isAuthenticate(c) ? tag + " NO [UNAVAILABLE] no\r\n" : ""};
         },
         ImapFailure::Login, "refused the sign-in of tester@example.org", false},
        {"the failure's account, then NO", true,
         [=](const ScriptedCommand& c, const std::string& tag) -> std::optional<ScriptedReply> {
             return ScriptedReply{isAuthenticate(c) ? failureDetails : tag + " NO [AUTHENTICATIONFAILED] no\r\n"};
         },
         ImapFailure::Login, "refused the sign-in", true},
        {"the failure's account after the response sent on request", false,
         [=](const ScriptedCommand& c, const std::string& tag) -> std::optional<ScriptedReply> {
             if (isAuthenticate(c))
                 return ScriptedReply{"+ \r\n"};
             // Both the response and the empty line have an empty text, so the tag field tells
             // them apart: it holds the response in the first and nothing in the second. The order
             // is therefore "+", response, account of the failure, empty line, NO.
             return ScriptedReply{c.tag.empty() ? tag + " NO no\r\n" : failureDetails};
         },
         ImapFailure::Login, "refused the sign-in", true},
        {"the failure's account, then silence", true,
         [=](const ScriptedCommand& c, const std::string&) -> std::optional<ScriptedReply> {
             // With no NO after the account, the session can't tell a refusal from a broken
             // connection, so Lost is expected and not Login.
             return ScriptedReply{isAuthenticate(c) ? failureDetails : ""};
         },
         ImapFailure::Lost, "was lost while the sign-in", true},
        {"continuations without end", true,
         [=](const ScriptedCommand&, const std::string&) -> std::optional<ScriptedReply> {
             // Every line gets another continuation, so the session ends only if it limits how
             // many it answers.
             return ScriptedReply{failureDetails};
         },
         ImapFailure::Protocol, "kept asking for more", true},
        {"a NO that repeats what was sent", true,
         [](const ScriptedCommand& c, const std::string& tag) -> std::optional<ScriptedReply> {
             // Sends back the last word of the command, which for AUTHENTICATE with an initial
             // response is the encoded token. This gives the search for the encoded form below
             // something to catch if the session quoted the server's text unchanged.
             return ScriptedReply{tag + " NO you sent " + c.text.substr(c.text.rfind(' ') + 1) + "\r\n"};
         },
         ImapFailure::Login, "refused the sign-in", false},
        // A server can take a token for another user at AUTHENTICATE and refuse the mail after.
        {"OK, then no mailboxes", true,
         [=](const ScriptedCommand& c, const std::string& tag) -> std::optional<ScriptedReply> {
             if (isAuthenticate(c))
                 return ScriptedReply{tag + " OK signed in\r\n"};
             // The NO carries the tag of LIST itself, since AUTHENTICATE has already been
             // completed. The failure still counts as Login.
             if (c.text.starts_with("LIST"))
                 return ScriptedReply{c.tag + " NO User is authenticated but not connected\r\n"};
             return std::nullopt;
         },
         ImapFailure::Login, "refused to list the mailboxes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SignInScript server(kBearerCapabilities + (c.initialResponse ? " SASL-IR" : ""), c.answer);
        const auto started = std::chrono::steady_clock::now();
        const ImapError error = test::sessionFailureOf(server.options(Authentication::XOAuth2));
        const std::string message = error.what();
        // Far above the two-second timeout, to leave room for several waits and a slow machine
        // while still catching a session that hangs.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        EXPECT_EQ(error.failure(), c.failure) << message;
        EXPECT_NE(message.find(c.said), std::string::npos) << message;
        EXPECT_EQ(message.find(token), std::string::npos) << message;
        // The token in base64 is as good as the token itself, so the message must hold neither
        // form.
        const std::string encoded = test::gnutlsBase64("user=tester@example.org\x01"
                                                       "auth=Bearer " +
                                                       token + "\x01\x01");
        EXPECT_EQ(message.find(encoded), std::string::npos) << message;
        const std::vector<ScriptedCommand> commands = server.commands();
        const bool emptyLine = std::any_of(commands.begin(), commands.end(), [](const ScriptedCommand& command) {
            return command.tag.empty() && command.text.empty();
        });
        EXPECT_EQ(emptyLine, c.emptyLineSent);
    }
}

TEST(TokenSignInScripted, WithoutTheMechanismOrWithAnUnsendableTokenNothingOfTheTokenIsSent)
{
    struct Case {
        const char* what;
        std::string capabilities;
        Authentication mechanism;
        std::string token;
        const char* said;
    };
    // The first three cases have a sendable token but lack the chosen mechanism, and offering the
    // other one must not make the session switch to it. The last three offer both mechanisms, so
    // the token alone is the obstacle. \x01 separates the fields of the response, so "abc\x01def"
    // would end the token at abc.
    const Case cases[] = {
        {"no AUTH= at all", "IMAP4rev1 SASL-IR", Authentication::XOAuth2, SignInScript::kToken, "does not offer"},
        {"XOAUTH2 only", "IMAP4rev1 SASL-IR AUTH=XOAUTH2", Authentication::OAuthBearer, SignInScript::kToken,
         "(OAUTHBEARER)"},
        {"OAUTHBEARER only", "IMAP4rev1 SASL-IR AUTH=OAUTHBEARER", Authentication::XOAuth2, SignInScript::kToken,
         "(XOAUTH2)"},
        {"a token that would end the response early", kBearerCapabilities + " SASL-IR", Authentication::XOAuth2,
         "abc\x01"
         "def",
         "holds characters"},
        {"a token with a space", kBearerCapabilities + " SASL-IR", Authentication::OAuthBearer, "abc def",
         "holds characters"},
        {"no token", kBearerCapabilities + " SASL-IR", Authentication::XOAuth2, "", "holds characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The script would accept a sign-in, so the failure has to come from the session's own
        // checks.
        SignInScript server(c.capabilities, acceptAuthenticate);
        const ImapError error = test::sessionFailureOf(server.options(c.mechanism, "tester@example.org", c.token));
        EXPECT_EQ(error.failure(), ImapFailure::Login) << error.what();
        EXPECT_NE(std::string(error.what()).find(c.said), std::string::npos) << error.what();
        EXPECT_FALSE(server.received("AUTHENTICATE"));
        // Listing what may be sent is stricter than searching for the token: a LOGIN, or a
        // response line with its empty text, would fail here too.
        for (const ScriptedCommand& command : server.commands())
            EXPECT_TRUE(command.text == "CAPABILITY" || command.text == "LOGOUT") << command.tag << " " << command.text;
    }
}

} // namespace
} // namespace quellix::imap
