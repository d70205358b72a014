// SPDX-License-Identifier: GPL-3.0-or-later
// Each run of AccountPasswords is a process of its own: a process keeps the first session
// bus it found, as the program does, so a fresh process is a later run of the program.
#include "mail/account_passwords.h"

#include "support/child_process.h"
#include "support/command_output.h"
#include "support/file_bytes.h"
#include "support/private_desktop_session.h"
#include "support/process_mappings.h"
#include "support/random_secret.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quellix::mail {
namespace {

// Bytes that show up in any file that holds them in plain.
const std::string kFirstPassword = "first-Pa55word-\xC3\xA4\xC3\xB6";
const std::string kSecondPassword = "second-Pa55word";

// What a run of the program reports: "-" for no password, the password otherwise, or the
// error; "/secret service" or "/memory" for where passwords go.
std::string describe(AccountPasswords& passwords, const std::string& id)
{
    // A missing password and a store that failed must not look alike: the first gives "-", the
    // second puts the error's text in the report, where a failed comparison shows it.
    try {
        const auto password = passwords.password(id);
        return password ? std::string(password->view()) : "-";
    } catch (const PasswordStoreError& error) {
        return std::string("error: ") + error.what();
    }
}

// Runs `body` in a process of its own with a Qt application and the environment entered.
std::string runOfTheProgram(const std::function<void()>& enter,
                            const std::function<std::string(AccountPasswords&)>& body)
{
    // The body runs in the child and hands back a string, so the comparison stays with the parent.
    // enter() has to come first: the process keeps the first session bus it finds, and that must
    // be the private one before Qt or AccountPasswords looks for it.
    return test::reportFromChild([&] {
        enter();
        // QCoreApplication refers to argc and argv for as long as it lives, so they are declared
        // before it and go after it.
        int argc = 1;
        char name[] = "quellix";
        char* argv[] = {name, nullptr};
        const QCoreApplication application(argc, argv);
        AccountPasswords passwords;
        // The body runs to its end before keptInSecretService() is asked, so the suffix tells
        // where passwords go once the work is done. A run that finds nothing and has no service
        // reports "-/memory".
        std::string report = body(passwords);
        return report + (passwords.keptInSecretService() ? "/secret service" : "/memory");
    });
}

// What another client of the secret service reads for the account: the desktop's own tool.
std::string lookedUpWithSecretTool(const test::PrivateDesktopSession& session, const std::string& id)
{
    // env sets the session's variables for the tool alone and leaves the test process's
    // environment as it is. For account 1 the command ends in secret-tool lookup server Quellix
    // user 1, so these attributes have to match those the password is stored under.
    std::vector<std::string> command = {"env"};
    for (const auto& [name, value] : session.environment())
        command.push_back(name + "=" + value);
    for (const char* argument : {"secret-tool", "lookup", "server", "Quellix", "user"})
        command.emplace_back(argument);
    command.push_back(id);
    const test::CommandOutput found = test::commandOutput(command);
    // A lookup that finds nothing and a tool that fails both give an empty string. The empty
    // result expected after forgetting counts because the same lookup returned the password
    // earlier in the same session.
    return found.exitCode == 0 ? found.text : "";
}

TEST(AccountPasswords, KeptInTheSecretServiceForLaterRunsUntilForgotten)
{
    test::PrivateDesktopSession session(test::PrivateDesktopSession::SecretService::Running);
    ASSERT_EQ(session.failure(), "");
    const auto enter = [&session] { session.enterInThisProcess(); };

    // Account 1 has nothing yet, so the report opens with "-" and then shows the password just
    // set. Account 2 is set but not read, which leaves it to the next process to show that it was
    // stored.
    EXPECT_EQ(runOfTheProgram(enter,
                              [](AccountPasswords& passwords) {
                                  const std::string before = describe(passwords, "1");
                                  passwords.setPassword("1", kFirstPassword);
                                  passwords.setPassword("2", kSecondPassword);
                                  return before + " " + describe(passwords, "1");
                              }),
              "- " + kFirstPassword + "/secret service");
    EXPECT_EQ(lookedUpWithSecretTool(session, "1"), kFirstPassword);

    // A new process starts with nothing in memory, so both passwords have to come from the
    // service. Forgetting account 1 must show within the same run: its second read gives "-".
    EXPECT_EQ(runOfTheProgram(enter,
                              [](AccountPasswords& passwords) {
                                  const std::string read = describe(passwords, "1") + " " + describe(passwords, "2");
                                  passwords.forget("1");
                                  return read + " " + describe(passwords, "1");
                              }),
              kFirstPassword + " " + kSecondPassword + " -/secret service");

    // The third run shows that the forgetting outlasted the process that did it and left account 2
    // alone.
    EXPECT_EQ(runOfTheProgram(enter,
                              [](AccountPasswords& passwords) {
                                  return describe(passwords, "1") + " " + describe(passwords, "2");
                              }),
              "- " + kSecondPassword + "/secret service");
    EXPECT_EQ(lookedUpWithSecretTool(session, "1"), "");
    // The keyring keeps its file encrypted: no password is in plain in any file.
    EXPECT_EQ(test::filesHolding(session.folder(), kSecondPassword), std::vector<std::string>{});
}

TEST(AccountPasswords, WithoutASecretServiceKeptInMemoryForThisRunOnly)
{
    const struct {
        const char* desktop;
        test::PrivateDesktopSession::SecretService secretService;
    } desktops[] = {
        {"a session bus without a secret service", test::PrivateDesktopSession::SecretService::Missing},
        {"no session bus at all", test::PrivateDesktopSession::SecretService::NoSessionBus},
    };
    for (const auto& d : desktops) {
        SCOPED_TRACE(d.desktop);
        const test::PrivateDesktopSession session(d.secretService);
        ASSERT_EQ(session.failure(), "");
        const auto enter = [&session] { session.enterInThisProcess(); };
        // Without a service, setting, reading and forgetting work as they do with one; the suffix
        // is what differs. Account 1 is not forgotten here, so the "-" of the next run comes from
        // this process having ended.
        EXPECT_EQ(runOfTheProgram(enter,
                                  [](AccountPasswords& passwords) {
                                      passwords.setPassword("1", kFirstPassword);
                                      passwords.setPassword("2", kSecondPassword);
                                      const std::string kept = describe(passwords, "1") + " " +
                                                               describe(passwords, "2");
                                      passwords.forget("2");
                                      return kept + " " + describe(passwords, "2");
                                  }),
                  kFirstPassword + " " + kSecondPassword + " -/memory");
        // A later run has to ask again.
        EXPECT_EQ(runOfTheProgram(enter, [](AccountPasswords& passwords) { return describe(passwords, "1"); }),
                  "-/memory");
        // Nothing went to a file: not the home folder, its settings or data, nor the run folder.
        EXPECT_EQ(test::filesHolding(session.folder(), kFirstPassword), std::vector<std::string>{});
    }
}

// What a run reports of the account's tokens: "-" for none, else "access refresh expiry".
std::string describeTokens(AccountPasswords& passwords, const std::string& id)
{
    const auto tokens = passwords.tokens(id);
    if (!tokens)
        return "-";
    // The expiry is printed as whole seconds since the epoch, so a time point made from 1800000000
    // seconds comes out as that same number, whatever finer unit the system clock counts in.
    return std::string(tokens->accessToken.view()) + " " + std::string(tokens->refreshToken.view()) + " " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(tokens->expiry.time_since_epoch()).count());
}

TEST(AccountPasswords, TokensAreKeptBesideThePasswordAsPasswordsAreAndForgottenWithTheAccount)
{
    // With random tokens, a hit in the later file search points to this test. Each is copied into
    // a std::string within its statement, while the secret that view() points into still exists.
    const std::string access(test::randomSecret(24).view());
    const std::string refresh(test::randomSecret(24).view());
    const std::string rotated(test::randomSecret(24).view());
    const auto tokens = [](const std::string& accessToken, const std::string& refreshToken) {
        signin::Tokens made;
        made.accessToken = accessToken;
        made.refreshToken = refreshToken;
        made.expiry = std::chrono::system_clock::time_point(std::chrono::seconds(1800000000));
        return made;
    };
    const struct {
        const char* desktop;
        test::PrivateDesktopSession::SecretService secretService;
        bool keptForLaterRuns;
    } desktops[] = {
        {"a secret service", test::PrivateDesktopSession::SecretService::Running, true},
        {"no secret service", test::PrivateDesktopSession::SecretService::Missing, false},
    };
    for (const auto& d : desktops) {
        SCOPED_TRACE(d.desktop);
        const test::PrivateDesktopSession session(d.secretService);
        ASSERT_EQ(session.failure(), "");
        const auto enter = [&session] { session.enterInThisProcess(); };
        const std::string where = d.keptForLaterRuns ? "/secret service" : "/memory";
        // The report must hold the rotated token and not the refresh token set first. The password
        // is read after the tokens were set, which shows that they do not overwrite it, and
        // account 2, which was given none, reads "-".
        EXPECT_EQ(runOfTheProgram(enter,
                                  [&](AccountPasswords& passwords) {
                                      passwords.setPassword("1", kFirstPassword);
                                      passwords.setTokens("1", tokens(access, refresh));
                                      // A rotated refresh token replaces the one before.
                                      passwords.setTokens("1", tokens(access, rotated));
                                      return describe(passwords, "1") + " " + describeTokens(passwords, "1") + " " +
                                             describeTokens(passwords, "2");
                                  }),
                  kFirstPassword + " " + access + " " + rotated + " 1800000000 -" + where);
        // With the service this run reads the access token, the rotated token and 1800000000, then
        // "- -" once forget() has dropped tokens and password together. In memory the first "-"
        // comes from the new process, and forget() must not fail for an account with nothing
        // stored.
        EXPECT_EQ(runOfTheProgram(enter,
                                  [](AccountPasswords& passwords) {
                                      const std::string read = describeTokens(passwords, "1");
                                      passwords.forget("1");
                                      return read + " " + describeTokens(passwords, "1") + " " +
                                             describe(passwords, "1");
                                  }),
                  (d.keptForLaterRuns ? access + " " + rotated + " 1800000000" : "-") + " - -" + where);
        EXPECT_EQ(runOfTheProgram(enter, [](AccountPasswords& passwords) { return describeTokens(passwords, "1"); }),
                  "-" + where);
        // The replaced refresh token is searched for as well, since overwriting an entry could
        // still leave the old value in a file.
        for (const std::string& token : {access, refresh, rotated})
            EXPECT_EQ(test::filesHolding(session.folder(), token), std::vector<std::string>{});
    }
}

// What a core dump of the program would show of a password it keeps for the run: nothing,
// while it is kept, after it was read back, and once it is forgotten.
TEST(AccountPasswords, APasswordKeptInMemoryIsInNoMemoryACoreDumpHolds)
{
    if (const std::string why = test::memorySearchUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    const test::PrivateDesktopSession session(test::PrivateDesktopSession::SecretService::Missing);
    ASSERT_EQ(session.failure(), "");
    const auto enter = [&session] { session.enterInThisProcess(); };
    EXPECT_EQ(runOfTheProgram(enter,
                              [](AccountPasswords& passwords) {
                                  // The password is made in the child and kept out of the report.
                                  // It stays alive through each search, so the expected "none"
                                  // covers this SecretText as well as the copy in the store.
                                  const text::SecretText password = test::randomSecret(32);
                                  // Without a password of full length the searches below could
                                  // find nothing for the wrong reason, so the run ends with a
                                  // report that cannot match.
                                  if (password.size() != 32)
                                      return std::string("no random password");
                                  const auto places = [&password] {
                                      std::string found;
                                      for (const std::string& place : test::placesOfEitherHalf(password.view()))
                                          found += " " + place;
                                      return found.empty() ? std::string(" none") : found;
                                  };
                                  // The view is passed on directly: a std::string made for the
                                  // call would be a plain copy in ordinary memory, which the
                                  // search could find.
                                  passwords.setPassword("1", password.view());
                                  std::string report = "kept:" + places();
                                  // describe() is not used here because it copies the password
                                  // into a std::string. The value read back is a temporary that is
                                  // gone at the end of this statement, before places() searches
                                  // again; a missing password compares unequal and reports
                                  // "wrong:".
                                  const bool same = passwords.password("1") == password;
                                  report += " read " + std::string(same ? "back:" : "wrong:") + places();
                                  passwords.forget("1");
                                  return report + " forgotten:" + places();
                              }),
              "kept: none read back: none forgotten: none/memory");
}

} // namespace
} // namespace quellix::mail
