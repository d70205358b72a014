// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/accounts_dialog.h"

#include "imap/imap_session.h"
#include "support/command_output.h"
#include "support/dialog_answers.h"
#include "support/dovecot_server.h"
#include "support/event_loop.h"
#include "support/private_secret_service.h"
#include "support/temp_folder.h"
#include "ui/account_password_prompt.h"
#include "ui/message_boxes.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quellix::ui {
namespace {

using imap::Security;

// The test program runs in a desktop session of its own with a secret service, taken on
// before the application (and anything in it) could reach the session bus.
const struct EnteredDesktopSession {
    EnteredDesktopSession() { session.enterInThisProcess(); }
    test::PrivateDesktopSession session{test::PrivateDesktopSession::SecretService::Running};
} desktopSession;

// What the user types into the form.
struct Form {
    Security security = Security::Tls;
    std::string host;
    int port = 0; // 0: as the security chose it
    std::string user;
    std::string password;
    std::string mailbox = "INBOX";
};

// The fingerprint of a certificate file as openssl gives it: upper-case hex pairs joined by ':'.
std::string fingerprintOf(const std::string& certificateFile)
{
    const test::CommandOutput output =
        test::commandOutput({"openssl", "x509", "-in", certificateFile, "-noout", "-fingerprint", "-sha256"});
    const std::size_t equals = output.text.find('=');
    if (output.exitCode != 0 || equals == std::string::npos)
        return "openssl failed: " + output.text;
    std::string fingerprint = output.text.substr(equals + 1);
    while (!fingerprint.empty() && (fingerprint.back() == '\n' || fingerprint.back() == '\r'))
        fingerprint.pop_back();
    return fingerprint;
}

// The text of the error a session with these options ends in, made without the dialog.
std::string sessionFailure(const imap::SessionOptions& options)
{
    try {
        imap::ImapSession session(options);
    } catch (const imap::ImapError& error) {
        return error.what();
    }
    return "no failure";
}

std::string describedBySession(const imap::SessionOptions& options)
{
    imap::ImapSession session(options);
    return session.describe();
}

class AccountsDialogTest : public ::testing::Test {
protected:
    AccountsDialogTest()
    {
        setMessageBoxInterceptor([this](const ShownBox& box) { boxes.push_back(box); });
        setQuestionAnswerer([this](const ShownBox& box) {
            questions.push_back(box.text);
            if (answers.empty()) {
                ADD_FAILURE() << "an unexpected question: " << box.text.toStdString();
                return false;
            }
            const bool answer = answers.front();
            answers.pop_front();
            return answer;
        });
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    ~AccountsDialogTest() override
    {
        // The secret service outlives the test; the next one starts from ids "1" again.
        for (const mail::MailAccount& account : store.accounts())
            passwords.forget(account.id);
        EXPECT_TRUE(answers.empty()) << answers.size() << " questions were not asked";
        setQuestionAnswerer({});
        setMessageBoxInterceptor({});
    }

    template <typename Control>
    Control& control(const char* name)
    {
        return test::child<Control>(dialog, name);
    }

    void click(const char* name) { test::click(dialog, name); }

    void fill(const Form& form)
    {
        auto& security = control<QComboBox>("SecurityField");
        security.setCurrentIndex(security.findData(static_cast<int>(form.security)));
        control<QLineEdit>("HostField").setText(QString::fromStdString(form.host));
        if (form.port != 0)
            control<QSpinBox>("PortField").setValue(form.port);
        control<QLineEdit>("UserField").setText(QString::fromStdString(form.user));
        control<QLineEdit>("PasswordField").setText(QString::fromStdString(form.password));
        control<QLineEdit>("MailboxField").setText(QString::fromStdString(form.mailbox));
    }

    void choose(int row) { control<QListWidget>("AccountList").setCurrentRow(row); }

    std::string shownResult() { return control<QLabel>("ResultLabel").text().toStdString(); }
    std::string shownProblem() { return control<QLabel>("ProblemLabel").text().toStdString(); }

    // Clicks "Test" and waits for the connection to end; the window answers meanwhile.
    void testAndWait()
    {
        click("TestButton");
        ASSERT_TRUE(test::runUntil([this] { return !dialog.testing(); }, std::chrono::seconds(60)));
    }

    // The password a later run of the program reads from the secret service.
    static std::optional<std::string> keptPassword(const std::string& id)
    {
        mail::AccountPasswords later;
        return later.password(id);
    }

    test::TempFolder folder;
    SettingsStore settings{folder.file("settings.reg")};
    mail::AccountStore store{settings};
    mail::AccountPasswords passwords;
    AccountsDialog dialog{store, passwords};
    std::vector<ShownBox> boxes;
    std::vector<QString> questions;
    std::deque<bool> answers;
};

TEST_F(AccountsDialogTest, AccountsAreAddedEditedAndRemovedThroughTheStoreAndTheSecretService)
{
    ASSERT_EQ(desktopSession.session.failure(), "");
    // With no account the form starts a new one.
    EXPECT_EQ(control<QListWidget>("AccountList").count(), 0);
    fill({Security::Tls, "imap.example.org", 0, "ann@example.org", "ann's password", "INBOX"});
    click("SaveButton");
    click("AddButton");
    fill({Security::StartTls, "mail.example.net", 0, "bob", "bob's password", "Lists/Spam"});
    click("SaveButton");
    const std::vector<mail::MailAccount> added = {
        {"1", {Security::Tls, "ann@example.org", "imap.example.org", 993, "INBOX"}, ""},
        {"2", {Security::StartTls, "bob", "mail.example.net", 143, "Lists/Spam"}, ""},
    };
    EXPECT_EQ(store.accounts(), added);
    EXPECT_EQ(control<QListWidget>("AccountList").count(), 2);
    EXPECT_EQ(keptPassword("1"), "ann's password");
    EXPECT_EQ(keptPassword("2"), "bob's password");
    EXPECT_EQ(control<QLineEdit>("PasswordField").text(), "") << "a saved password stays on show";

    // Choosing an account shows it; a change is saved over it, the password kept as it was.
    choose(0);
    EXPECT_EQ(control<QLineEdit>("HostField").text(), "imap.example.org");
    EXPECT_EQ(control<QSpinBox>("PortField").value(), 993);
    control<QLineEdit>("MailboxField").setText(QStringLiteral("Junk"));
    click("SaveButton");
    EXPECT_EQ(store.accounts().at(0).address.mailbox, "Junk");
    EXPECT_EQ(store.accounts().size(), 2U);
    EXPECT_EQ(keptPassword("1"), "ann's password");

    // "Remove" asks first; "No" keeps the account, "Yes" drops it and its password.
    choose(1);
    answers = {false, true};
    click("RemoveButton");
    EXPECT_EQ(store.accounts().size(), 2U);
    click("RemoveButton");
    ASSERT_EQ(questions.size(), 2U);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("mail.example.net"))) << questions[0].toStdString();
    EXPECT_EQ(store.accounts(), (std::vector<mail::MailAccount>{{"1", {Security::Tls, "ann@example.org", "imap.example.org", 993, "Junk"}, ""}}));
    EXPECT_EQ(keptPassword("2"), std::nullopt);
    EXPECT_EQ(keptPassword("1"), "ann's password");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AccountsDialogTest, AnAddressThatMayNotBeUsedIsRefusedWithItsReasonUnderTheForm)
{
    const Form refused[] = {
        {Security::Plain, "imap.example.org", 143, "ann", "", "INBOX"},
        {Security::Plain, "10.0.0.1", 143, "ann", "", "INBOX"},
        {Security::Tls, "", 0, "ann", "", "INBOX"},
        {Security::Tls, "imap.example.org", 0, "", "", "INBOX"},
        {Security::Tls, "imap.example.org", 0, "ann", "", ""},
    };
    for (const Form& form : refused) {
        SCOPED_TRACE(form.host + " " + form.user + " " + form.mailbox);
        fill(form);
        const imap::AccountAddress address{form.security, form.user, form.host,
                                           static_cast<std::uint16_t>(control<QSpinBox>("PortField").value()),
                                           form.mailbox};
        std::string reason;
        try {
            imap::requireUsable(address);
        } catch (const imap::AddressError& error) {
            reason = error.what();
        }
        ASSERT_NE(reason, "");
        for (const char* button : {"SaveButton", "TestButton"}) {
            click(button);
            EXPECT_EQ(shownProblem(), reason) << button;
            EXPECT_FALSE(dialog.testing()) << button;
        }
        EXPECT_TRUE(store.accounts().empty());
    }
    EXPECT_TRUE(boxes.empty());
    // Plain is for this computer only, and there it is kept.
    fill({Security::Plain, "127.0.0.1", 10143, "ann", "", "INBOX"});
    click("SaveButton");
    EXPECT_EQ(shownProblem(), "");
    EXPECT_EQ(store.accounts().size(), 1U);
}

TEST_F(AccountsDialogTest, APortLeftAtTheSecuritysUsualOneFollowsTheSecurity)
{
    auto& port = control<QSpinBox>("PortField");
    fill({Security::Tls, "imap.example.org", 0, "ann", "", "INBOX"});
    EXPECT_EQ(port.value(), 993);
    fill({Security::StartTls, "imap.example.org", 0, "ann", "", "INBOX"});
    EXPECT_EQ(port.value(), 143);
    port.setValue(1143);
    fill({Security::Tls, "imap.example.org", 0, "ann", "", "INBOX"});
    EXPECT_EQ(port.value(), 1143);
}

class AccountsDialogOnDovecotTest : public AccountsDialogTest {
protected:
    void SetUp() override
    {
        if (const std::string why = test::DovecotServer::unavailable(); !why.empty())
            GTEST_SKIP() << why;
    }
};

TEST_F(AccountsDialogOnDovecotTest, TestConnectsOnAThreadAndShowsWhatTheServerHas)
{
    test::DovecotServer server;
    server.addMessage("INBOX", "From: a@example.org\r\nSubject: one\r\n\r\nbody\r\n");
    fill({Security::Plain, "127.0.0.1", server.port(), "tester", "secret", "INBOX"});
    click("TestButton");
    // The click came back while the connection goes on: the window is not held up.
    EXPECT_TRUE(dialog.testing());
    EXPECT_FALSE(control<QPushButton>("TestButton").isEnabled());
    EXPECT_TRUE(shownResult().starts_with("Testing")) << shownResult();
    // Closing waits for the connection's end.
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_TRUE(test::runUntil([this] { return !dialog.testing(); }, std::chrono::seconds(60)));
    imap::SessionOptions options;
    options.address = {Security::Plain, "tester", "127.0.0.1", server.port(), "INBOX"};
    options.password = "secret";
    EXPECT_EQ(shownResult(), describedBySession(options));
    EXPECT_TRUE(control<QPushButton>("TestButton").isEnabled());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AccountsDialogOnDovecotTest, AFailedTestShowsTheSessionsMessageInABox)
{
    test::DovecotServer server;
    fill({Security::Plain, "127.0.0.1", server.port(), "tester", "wrong password", "INBOX"});
    testAndWait();
    imap::SessionOptions options;
    options.address = {Security::Plain, "tester", "127.0.0.1", server.port(), "INBOX"};
    options.password = "wrong password";
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, withFullStop(QString::fromStdString(sessionFailure(options))));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(shownResult(), "Not connected.");
}

TEST_F(AccountsDialogOnDovecotTest, AStoredAccountWithoutAPasswordAsksForItOnceAndKeepsItWhenItLogsIn)
{
    test::DovecotServer server;
    fill({Security::Plain, "127.0.0.1", server.port(), "tester", "", "INBOX"});
    click("SaveButton");
    ASSERT_EQ(store.accounts().size(), 1U);
    int prompts = 0;
    // Answers the password prompt once it is the modal window: the secret service is asked
    // first, and events run meanwhile.
    QTimer watch;
    std::optional<QString> typed;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (prompt == nullptr || prompt->objectName() != kAccountPasswordPromptName)
            return;
        EXPECT_EQ(prompt->textEchoMode(), QLineEdit::Password);
        ++prompts;
        if (typed) {
            prompt->setTextValue(*typed);
            prompt->accept();
        } else {
            prompt->reject();
        }
    });
    watch.start(10);
    const auto answerPrompt = [&typed](std::optional<QString> answer) { typed = std::move(answer); };
    // Cancelled: no connection is made.
    answerPrompt(std::nullopt);
    click("TestButton");
    EXPECT_FALSE(dialog.testing());
    EXPECT_EQ(prompts, 1);
    answerPrompt(QStringLiteral("secret"));
    testAndWait();
    EXPECT_EQ(prompts, 2);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(keptPassword(store.accounts().at(0).id), "secret");
    // A second "Test" asks nothing.
    testAndWait();
    EXPECT_EQ(prompts, 2);
}

TEST_F(AccountsDialogOnDovecotTest, ASelfSignedCertificateIsOfferedByItsFingerprintAndKeptWhenAccepted)
{
    test::DovecotServer server({.tls = true});
    const std::string fingerprint = fingerprintOf(server.certificateFile());
    const struct {
        const char* before;
        std::string acceptedBefore;
        bool accepted;
        std::string keptAfter;
    } cases[] = {
        {"none accepted, accepted now", "", true, fingerprint},
        {"another one accepted, refused now", "AA:BB:CC", false, "AA:BB:CC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        const mail::MailAccount account =
            store.add({Security::Tls, "tester", "127.0.0.1", server.tlsPort(), "INBOX"}, c.acceptedBefore);
        passwords.setPassword(account.id, "secret");
        dialog.hide();
        dialog.show();
        choose(control<QListWidget>("AccountList").count() - 1);
        questions.clear();
        answers = {c.accepted};
        testAndWait();
        ASSERT_EQ(questions.size(), 1U);
        EXPECT_TRUE(questions[0].contains(QString::fromStdString(fingerprint))) << questions[0].toStdString();
        if (!c.acceptedBefore.empty()) {
            EXPECT_TRUE(questions[0].contains(QString::fromStdString(c.acceptedBefore))) << questions[0].toStdString();
        }
        EXPECT_EQ(store.accounts().back().acceptedFingerprint, c.keptAfter);
        imap::SessionOptions options;
        options.address = account.address;
        options.password = "secret";
        options.acceptedFingerprint = fingerprint;
        // Accepted: tested again at once with it, and connected.
        EXPECT_EQ(shownResult(), c.accepted ? describedBySession(options) : "Not connected.");
        EXPECT_TRUE(boxes.empty());
    }
}

} // namespace
} // namespace quellix::ui
