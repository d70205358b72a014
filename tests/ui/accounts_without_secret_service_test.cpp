// SPDX-License-Identifier: GPL-3.0-or-later
// The accounts dialog on a desktop with no secret service: passwords stay in memory for the
// run, the user is told so once, and a later run asks again.
#include "ui/accounts_dialog.h"

#include "accounts_dialog_fixture.h"
#include "support/file_bytes.h"
#include "support/private_desktop_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quellix::ui {
namespace {

using imap::Security;
using test_support::AccountsDialogOnDovecotTest;
using test_support::describedBySession;

// The test program runs in a desktop session of its own without a session bus.
const test::EnteredDesktopSession desktopSession{test::PrivateDesktopSession::SecretService::NoSessionBus};

const std::string kPassword = "pw-Only-In-Memory-5150";

TEST_F(AccountsDialogOnDovecotTest, APasswordIsKeptForTheRunOnlyAndTheNextRunAsksForItOnce)
{
    ASSERT_EQ(desktopSession.session.failure(), "");
    test::DovecotServer server({.password = kPassword});
    const imap::AccountAddress address{Security::Plain, "tester", "127.0.0.1", server.port(), "INBOX"};
    fill({address.security, address.host, address.port, address.user, kPassword, address.mailbox});
    click("SaveButton");
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("no secret service"))) << boxes[0].text.toStdString();
    EXPECT_FALSE(passwords.keptInSecretService());

    // This run knows the password.
    testAndWait();
    const std::string described = describedBySession(sessionOptions(address, kPassword));
    EXPECT_EQ(shownResult(), described);
    EXPECT_EQ(prompts, 0);

    // The next run asks once, and only once.
    {
        mail::AccountPasswords nextRun;
        AccountsDialog nextDialog(store, nextRun, desktop, {});
        nextDialog.show();
        promptAnswer = QString::fromStdString(kPassword);
        for (int test = 0; test < 2; ++test) {
            test::click(nextDialog, "TestButton");
            ASSERT_TRUE(test::runUntil([&nextDialog] { return !nextDialog.testing(); }, std::chrono::seconds(60)));
            EXPECT_EQ(test::child<QLabel>(nextDialog, "ResultLabel").text().toStdString(), described);
        }
        EXPECT_EQ(prompts, 1);
        // It keeps the password that logged in, and says where, once.
        EXPECT_EQ(boxes.size(), 2U);
        nextDialog.hide();
    }
    // Told once a run: this run says it no more.
    fill({address.security, address.host, address.port, address.user, kPassword, address.mailbox});
    click("SaveButton");
    EXPECT_EQ(boxes.size(), 2U);

    // Not in the settings, the user's folders or anywhere else the session keeps files.
    EXPECT_EQ(test::filesHolding(desktopSession.session.folder(), kPassword), std::vector<std::string>{});
    EXPECT_EQ(test::filesHolding(folder.path(), kPassword), std::vector<std::string>{});
}

} // namespace
} // namespace quellix::ui
