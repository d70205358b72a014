// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The accounts dialog as a user works it in the tests: filling the form, clicking its
// buttons, reading what it shows, answering its questions; with the store and passwords of
// a program run of its own. The test program enters its desktop session before any of it.
#include "imap/imap_session.h"
#include "platform/data_folders.h"
#include "support/command_output.h"
#include "support/dialog_answers.h"
#include "support/dovecot_server.h"
#include "support/event_loop.h"
#include "support/file_bytes.h"
#include "support/password_prompt_watch.h"
#include "support/recording_desktop.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "ui/accounts_dialog.h"
#include "ui/mailbox_description_text.h"
#include "ui/message_boxes.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quellix::ui::test_support {

using imap::Security;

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
inline std::string fingerprintOf(const std::string& certificateFile)
{
    const quellix::test::CommandOutput output = quellix::test::commandOutput({"openssl", "x509", "-in", certificateFile,
                                                                              "-noout", "-fingerprint", "-sha256"});
    const std::size_t equals = output.text.find('=');
    if (output.exitCode != 0 || equals == std::string::npos)
        return "openssl failed: " + output.text;
    std::string fingerprint = output.text.substr(equals + 1);
    while (!fingerprint.empty() && (fingerprint.back() == '\n' || fingerprint.back() == '\r'))
        fingerprint.pop_back();
    return fingerprint;
}

// The text of the error a session with these options ends in, made without the dialog.
inline std::string sessionFailure(const imap::SessionOptions& options)
{
    try {
        imap::ImapSession session(options);
    } catch (const imap::ImapError& error) {
        return error.what();
    }
    return "no failure";
}

// The lines "Test" shows for what a session of its own finds.
inline std::string describedBySession(const imap::SessionOptions& options)
{
    imap::ImapSession session(options);
    return MailboxDescriptionText::text(session.describe()).toStdString();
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
        setChoiceAnswerer([this](const ShownBox& box) {
            choiceQuestions.push_back(box.text);
            if (choices.empty()) {
                ADD_FAILURE() << "an unexpected question: " << box.text.toStdString();
                return QMessageBox::Cancel;
            }
            const QMessageBox::StandardButton choice = choices.front();
            choices.pop_front();
            return choice;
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
        EXPECT_TRUE(choices.empty()) << choices.size() << " questions were not asked";
        setChoiceAnswerer({});
        setQuestionAnswerer({});
        setMessageBoxInterceptor({});
    }

    template <typename Control>
    Control& control(const char* name)
    {
        return quellix::test::child<Control>(dialog, name);
    }

    void click(const char* name) { quellix::test::click(dialog, name); }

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
        ASSERT_TRUE(quellix::test::runUntil([this] { return !dialog.testing(); }, std::chrono::seconds(60)));
    }

    // The password a later run of the program reads from the secret service.
    static std::optional<std::string> keptPassword(const std::string& id)
    {
        mail::AccountPasswords later;
        const auto password = later.password(id);
        return password ? std::optional(std::string(password->view())) : std::nullopt;
    }

    quellix::test::TempFolder folder;
    SettingsStore settings{folder.file("settings.reg")};
    mail::AccountStore store{settings};
    mail::AccountPasswords passwords;
    // Where the browser would go.
    quellix::test::RecordingDesktop desktop;
    // The user's data folder, for provider files of the test's own; the shipped providers are
    // the build's.
    quellix::test::TempFolder dataHome;
    const quellix::test::ScopedEnvironment dataHomeSet{"XDG_DATA_HOME", dataHome.path().c_str()};
    // The autoconfiguration documents "Add" is answered with (none where it is not set);
    // called on a thread of the dialog's, and set before "Add".
    std::function<std::optional<std::string>(const std::string& url)> documents;
    AccountsDialog dialog{
        store, passwords, desktop,
        AccountLookup{dataFolders(QUELLIX_PROGRAM_FOLDER, "providers"),
                      [this](const std::string& url) { return documents ? documents(url) : std::nullopt; }}};

    // Writes a provider file of the user's.
    void writeProvider(const std::string& name, const std::string& json)
    {
        const std::string providers = dataHome.file("quellix/providers");
        std::filesystem::create_directories(providers);
        quellix::test::writeFileBytes(providers + "/" + name, json);
    }
    std::vector<ShownBox> boxes;
    std::vector<QString> questions;
    std::deque<bool> answers;
    // The questions answered by a button of several (Save, Discard, Cancel), and the answers
    // the user gives them in turn.
    std::vector<QString> choiceQuestions;
    std::deque<QMessageBox::StandardButton> choices;
    // What the user types into the password prompt; none: the user cancels it.
    std::optional<QString> promptAnswer;
    int prompts = 0;
    // The password prompt is answered once it is the modal window: the secret service is
    // asked first, and events run meanwhile.
    quellix::test::PasswordPromptWatch promptWatch{[this](QInputDialog& prompt) {
        EXPECT_EQ(prompt.textEchoMode(), QLineEdit::Password);
        ++prompts;
        if (promptAnswer) {
            prompt.setTextValue(*promptAnswer);
            prompt.accept();
        } else {
            prompt.reject();
        }
    }};
};

// The tests that connect, to a real Dovecot on loopback.
class AccountsDialogOnDovecotTest : public AccountsDialogTest {
protected:
    void SetUp() override
    {
        if (const std::string why = quellix::test::DovecotServer::unavailable(); !why.empty())
            GTEST_SKIP() << why;
    }

    static imap::SessionOptions sessionOptions(const imap::AccountAddress& address, const std::string& password,
                                               const std::string& acceptedFingerprint = {})
    {
        imap::SessionOptions options;
        options.address = address;
        options.password = password;
        options.acceptedFingerprint = acceptedFingerprint;
        return options;
    }
};

} // namespace quellix::ui::test_support
