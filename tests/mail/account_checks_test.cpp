// SPDX-License-Identifier: GPL-3.0-or-later
// The account checks without a window, against a real Dovecot on loopback: what they hand the
// host, and the state they give the accounts dialog.
#include "mail/account_checks.h"

#include "checking/test_clock.h"
#include "mail/account_check_host.h"
#include "mail/account_passwords.h"
#include "mail/account_questions.h"
#include "mail/account_store.h"
#include "support/dovecot_server.h"
#include "support/event_loop.h"
#include "support/recording_account_host.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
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
    const std::string id = AccountStore(host.settings())
                               .add({imap::Security::Plain, server.options().user, "127.0.0.1", server.port(), "INBOX"},
                                    {})
                               .id;
    passwords.setPassword(id, server.options().password);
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

} // namespace
} // namespace quellix::mail
