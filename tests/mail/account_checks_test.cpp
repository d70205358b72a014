// SPDX-License-Identifier: GPL-3.0-or-later
// The account checks without a window, against a real Dovecot on loopback: what they hand the
// host, and the state they give the accounts dialog.
#include "mail/account_checks.h"

#include "checking/spam_log.h"
#include "checking/test_clock.h"
#include "mail/account_check_host.h"
#include "mail/account_passwords.h"
#include "mail/account_questions.h"
#include "mail/account_store.h"
#include "support/dovecot_server.h"
#include "support/event_loop.h"
#include "support/glewlwyd_server.h"
#include "support/loopback_http.h"
#include "support/loopback_port.h"
#include "support/oauth_servers_test.h"
#include "support/recording_account_host.h"
#include "support/scripted_http_server.h"
#include "support/scripted_imap_server.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quellix::mail {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using RecordingHost = test::RecordingAccountHost;

std::string mailFrom(const std::string& from, const std::string& subject)
{
    return "From: " + from + "\r\nTo: tester@example.org\r\nSubject: " + subject + "\r\n\r\nHello.\r\n";
}

// Adds an account of the server's INBOX with its password; returns its id.
std::string addServerAccount(RecordingHost& host, AccountPasswords& passwords, const test::DovecotServer& server)
{
    const std::string id = AccountStore(host.settings())
                               .add({imap::Security::Plain, server.options().user, "127.0.0.1", server.port(), "INBOX"},
                                    {})
                               .id;
    passwords.setPassword(id, server.options().password);
    return id;
}

TEST(AccountChecksState, TellsTheLastCheckWhatWasJudgedAndMovedAndSinceWhenAndWhyItFails)
{
    if (const std::string why = test::DovecotServer::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    test::DovecotServer server;
    server.addMessage("INBOX", mailFrom("Eve <eve@example.org>", "Cheap pills"));
    server.addMessage("INBOX", mailFrom("Carl <carl@example.org>", "Holiday photos"));
    test::TempFolder folder;
    RecordingHost host(folder);
    AccountPasswords passwords;
    const std::string id = addServerAccount(host, passwords, server);
    AccountChecks checks(host, host, passwords, 200);
    int stateChanges = 0;
    QObject::connect(&checks, &AccountChecks::stateChanged, [&](const std::string& changed) {
        EXPECT_EQ(changed, id);
        ++stateChanges;
    });
    const auto runAt = [&](std::chrono::system_clock::time_point when) {
        host.time.set(when);
        checks.run();
        return test::runUntil([&] { return !checks.passesInHand(); }, 60s);
    };
    const auto nineThirty = test::localTime(2026, 12, 15, 9, 30);

    EXPECT_FALSE(checks.state("no such account"));
    ASSERT_TRUE(runAt(nineThirty));
    AccountState state = checks.state(id).value_or(AccountState{});
    EXPECT_EQ(state.lastCheck, nineThirty);
    EXPECT_EQ(state.judged, 2U);
    EXPECT_EQ(state.moved, 1U);
    EXPECT_FALSE(state.failingSince);
    EXPECT_THAT(host.unknownSenders, ElementsAre("Carl"));
    EXPECT_EQ(host.dayCountsShown, 1);
    EXPECT_THAT(host.working, ElementsAre(false));
    EXPECT_EQ(stateChanges, 1);

    // Failing from 9:40 on: told once, and the state keeps when it began.
    server.kill();
    ASSERT_TRUE(runAt(nineThirty + 10min));
    ASSERT_TRUE(runAt(nineThirty + 20min));
    state = checks.state(id).value_or(AccountState{});
    EXPECT_EQ(state.lastCheck, nineThirty + 20min);
    EXPECT_EQ(state.failingSince, nineThirty + 10min);
    EXPECT_EQ(state.trouble.kind, AccountTrouble::Kind::Failed);
    EXPECT_THAT(state.trouble.message, HasSubstr("127.0.0.1"));
    EXPECT_FALSE(state.needsSignIn);
    ASSERT_EQ(host.failing.size(), 2U);
    EXPECT_TRUE(host.failing[0].tellNow);
    EXPECT_FALSE(host.failing[1].tellNow);
    EXPECT_EQ(host.failing[0].trouble, state.trouble);

    // Working again: the failure goes, the counts go on.
    server.start();
    server.addMessage("INBOX", mailFrom("Bob <bob@example.org>", "Free pills"));
    ASSERT_TRUE(runAt(nineThirty + 30min));
    state = checks.state(id).value_or(AccountState{});
    EXPECT_EQ(state.lastCheck, nineThirty + 30min);
    EXPECT_FALSE(state.failingSince);
    EXPECT_EQ(state.trouble, AccountTrouble{});
    EXPECT_EQ(state.judged, 4U);
    EXPECT_EQ(state.moved, 2U);
    EXPECT_THAT(host.working, ElementsAre(false, true));
    EXPECT_EQ(stateChanges, 4);
    EXPECT_TRUE(host.problems.empty());
}

// Over IMAP the sender lists' address and domain rules read From's address, whatever name it
// shows; the stages keep their order, so the not-friends list, judged last, decides over a
// friend's address at a domain it names.
TEST(AccountChecksRules, AddressAndDomainRulesReadTheFromAddress)
{
    if (const std::string why = test::DovecotServer::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    test::DovecotServer server;
    server.addMessage("INBOX", mailFrom("Your Bank <eve@spam.example>", "Account notice"));
    server.addMessage("INBOX", mailFrom("Ann Lee <offers@mail.spam.example>", "Hello"));
    server.addMessage("INBOX", mailFrom("Kim <kim@spam.example>", "Lunch"));
    server.addMessage("INBOX", mailFrom("Spam Example <carl@notspam.example>", "Photos"));
    server.addMessage("INBOX", mailFrom("Bo <bo@friends.example>", "Tea"));
    server.addMessage("INBOX", mailFrom("Team: Zoe <zoe@spam.example>;", "Group"));
    test::TempFolder folder;
    RecordingHost host(folder);
    host.ruleLists() = RuleLists{{},
                                 {},
                                 {{"kim@spam.example", true}, {"bo@friends.example", true}},
                                 {{"@spam.example", false}, {"spam example", false}}};
    AccountPasswords passwords;
    addServerAccount(host, passwords, server);
    AccountChecks checks(host, host, passwords, 200);
    checks.run();
    ASSERT_TRUE(test::runUntil([&] { return !checks.passesInHand(); }, 60s));

    // Moved: the domain's mail under any name, a subdomain's, the friend at that domain (the
    // not-friends stage comes last) and a name rule's; kept: the other friend, and the group,
    // which gives no address.
    std::vector<std::string> kept;
    for (const auto& [uid, subject] : server.uidsAndSubjects("INBOX"))
        kept.push_back(subject);
    EXPECT_THAT(kept, ElementsAre("Tea", "Group"));
    EXPECT_THAT(host.unknownSenders, ElementsAre("Zoe"));
    EXPECT_THAT(host.unknownAddresses, ElementsAre(""));
    const std::string log = checking::SpamLog(host.programFolder(), host.clock()).read();
    EXPECT_THAT(log, HasSubstr("]: Your Bank->account notice ||| Rule: Not_Friend_list=@spam.example partial match"));
    EXPECT_THAT(log, HasSubstr("]: Kim->lunch ||| Rule: Not_Friend_list=@spam.example partial match"));
    EXPECT_THAT(log, HasSubstr("]: Spam Example->photos ||| Rule: Not_Friend_list=spam example partial match"));
    EXPECT_THAT(log, HasSubstr("]: Bo->tea ||| Rule: Friends_list=bo@friends.example perfect match"));
}

// Mail the server told of before the loop's wait in IDLE began, which the socket will never
// tell again, is judged at once, without waiting for a tick. The server here tells of it
// exactly then: in the answer to the first pass's search, or along with IDLE's go-ahead.
TEST(AccountChecksIdle, MailToldOfBeforeTheWaitBeganIsJudgedWithoutATick)
{
    for (const bool inSearchAnswer : {true, false}) {
        SCOPED_TRACE(inSearchAnswer ? "told in the search's answer" : "told with IDLE's go-ahead");
        std::mutex mutex;
        int searches = 0;
        std::string idleTag;
        test::ScriptedImapServer server(
            [&](const test::ScriptedCommand& command) -> test::ScriptedReply {
                const std::lock_guard lock(mutex);
                const std::string& tag = command.tag;
                // The mailbox is empty when the first pass searches it; one message comes then.
                const std::uint32_t exists = searches > 0 ? 1 : 0;
                if (command.text.starts_with("UID SEARCH") && searches++ == 0)
                    return {"* SEARCH\r\n" + std::string(inSearchAnswer ? "* 1 EXISTS\r\n" : "") + tag +
                            " OK searched\r\n"};
                if (command.text == "IDLE") {
                    const bool first = idleTag.empty();
                    idleTag = tag;
                    return {"+ idling\r\n" + std::string(first && !inSearchAnswer ? "* 1 EXISTS\r\n" : "")};
                }
                if (tag == "DONE")
                    return {idleTag + " OK idle done\r\n"};
                if (command.text.starts_with("UID FETCH"))
                    return {test::ScriptedImapServer::fetchLine(
                                1, "Subject: Holiday photos\r\nFrom: Carl <carl@example.org>\r\n\r\n") +
                            tag + " OK fetched\r\n"};
                return test::ScriptedImapServer::standardReply(command, exists);
            },
            /*idle=*/120s); // never the server's close that ends the wait

        test::TempFolder folder;
        RecordingHost host(folder);
        AccountPasswords passwords;
        const std::string id = AccountStore(host.settings())
                                   .add({imap::Security::Plain, "tester", "127.0.0.1", server.port(), "INBOX"}, {})
                                   .id;
        passwords.setPassword(id, "secret");
        AccountChecks checks(host, host, passwords);
        checks.startLoop(600);
        checks.loopTick(); // the only tick of the test: its pass finds the mailbox empty

        const auto judged = [&] {
            const std::optional<AccountProgress> progress = AccountStore(host.settings()).progress(id);
            return progress && progress->lastJudgedUid == 1;
        };
        // Bounded only so that mail left for the next tick does not hang the test.
        EXPECT_TRUE(test::runUntil(judged, 20s));
        EXPECT_THAT(host.unknownSenders, ElementsAre("Carl"));
        EXPECT_TRUE(host.failing.empty());
        // On the session the first pass opened: no lost connection ended the wait.
        const std::vector<test::ScriptedCommand> commands = server.commands();
        EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                [](const test::ScriptedCommand& sent) { return sent.text.starts_with("LOGIN"); }),
                  1);
        checks.stopLoop();
        EXPECT_TRUE(test::runUntil([&] { return !checks.passesInHand(); }, 30s));
    }
}

// An account that signs in with OAuth 2.0 on a real Glewlwyd, checked by a Dovecot that asks
// Glewlwyd about its tokens; changed after its sign-in to another token endpoint, server or
// user, its tokens go to none of them.
class AccountChecksTokens : public test::OAuthServersTest {};

TEST_F(AccountChecksTokens, GoOnlyToTheTokenEndpointServerAndUserTheyWereGivenFor)
{
    test::GlewlwydOptions options;
    options.redirectUri = "http://127.0.0.1:" + std::to_string(test::freeLoopbackPort()) + "/";
    test::GlewlwydServer authorization(options);
    test::DovecotOptions imapOptions;
    imapOptions.user = authorization.options().email;
    imapOptions.oauth2UserinfoUrl = authorization.userinfoEndpoint();
    test::DovecotServer server(imapOptions);
    // Where a changed token endpoint would get the refresh token.
    test::ScriptedHttpServer stranger([](const std::string&) { return test::ScriptedHttpServer::reply(500, ""); });
    test::TempFolder folder;
    RecordingHost host(folder);
    host.onSignInAddress = [&authorization](const std::string& address) {
        const std::string redirect = authorization.signInAndConsent(address);
        const std::string rest = redirect.substr(std::string_view("http://127.0.0.1:").size());
        const std::size_t slash = rest.find('/');
        test::loopbackHttp(static_cast<std::uint16_t>(std::stoi(rest.substr(0, slash))), "GET", rest.substr(slash));
    };
    AccountPasswords passwords;
    MailAccount account;
    account.address = {imap::Security::Plain, server.options().user, "127.0.0.1", server.port(), "INBOX"};
    account.oauth = signin::OAuthSettings{authorization.authorizationEndpoint(),
                                          authorization.tokenEndpoint(),
                                          {"openid", "mail"},
                                          authorization.options().clientId,
                                          imap::Authentication::XOAuth2,
                                          authorization.options().redirectUri,
                                          {}};
    account = AccountStore(host.settings()).add(account);
    AccountChecks checks(host, host, passwords, 200);
    std::vector<bool> signIns;
    QObject::connect(&checks, &AccountChecks::signInEnded,
                     [&](const std::string&, bool signedIn) { signIns.push_back(signedIn); });
    ASSERT_TRUE(checks.signIn(account.id));
    ASSERT_TRUE(test::runUntil([&] { return !signIns.empty(); }, 60s));
    ASSERT_THAT(signIns, ElementsAre(true));
    const auto runOnce = [&] {
        checks.run();
        return test::runUntil([&] { return !checks.passesInHand(); }, 60s);
    };
    server.addMessage("INBOX", mailFrom("Eve <eve@example.org>", "Cheap pills"));
    ASSERT_TRUE(runOnce());
    EXPECT_EQ(checks.state(account.id).value_or(AccountState{}).moved, 1U);
    const signin::Tokens given = passwords.tokens(account.id).value_or(signin::Tokens{});

    // The tokens as a pass would use them: expired, so that it renews them first at the token
    // endpoint, or still good, so that it sends the access token to the server.
    struct Case {
        const char* what;
        std::function<void(MailAccount&)> change;
        bool expired;
    };
    const Case cases[] = {
        {"another token endpoint",
         [&](MailAccount& changed) { changed.oauth->tokenUrl = stranger.address() + "/token"; }, true},
        {"another client id", [](MailAccount& changed) { changed.oauth->clientId = "another"; }, true},
        // The same Dovecot under another name, which would take the token.
        {"another server", [](MailAccount& changed) { changed.address.host = "localhost"; }, false},
        {"another user", [](MailAccount& changed) { changed.address.user = "eve@example.org"; }, false},
    };
    int offered = host.signInsOffered;
    std::size_t inInbox = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MailAccount changed = account;
        c.change(changed);
        ASSERT_TRUE(AccountStore(host.settings()).update(changed));
        signin::Tokens kept = given;
        if (c.expired)
            kept.expiry = std::chrono::system_clock::now() - 1h;
        passwords.setTokens(account.id, kept);
        const std::size_t workedBefore = host.working.size();
        server.addMessage("INBOX", mailFrom("Eve <eve@example.org>", "More pills"));
        ++inInbox;
        ASSERT_TRUE(runOnce());
        // Asked to sign in again, and nothing checked meanwhile.
        EXPECT_EQ(host.signInsOffered, ++offered);
        EXPECT_EQ(host.working.size(), workedBefore);
        EXPECT_EQ(server.messages("INBOX").size(), inInbox);
        EXPECT_EQ(passwords.tokens(account.id).value_or(signin::Tokens{}).refreshToken, given.refreshToken);
    }
    EXPECT_THAT(stranger.requests(), ::testing::IsEmpty());
}

} // namespace
} // namespace quellix::mail
