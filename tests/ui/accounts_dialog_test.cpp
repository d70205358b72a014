// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/accounts_dialog.h"

#include "accounts_dialog_fixture.h"
#include "mail/account_checks.h"
#include "support/cutting_relay.h"
#include "support/dovecot_server.h"
#include "support/file_bytes.h"
#include "support/glewlwyd_server.h"
#include "support/loopback_http.h"
#include "support/loopback_port.h"
#include "support/private_desktop_session.h"
#include "support/recording_account_host.h"
#include "support/silent_listener.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quellix::ui {
namespace {

using imap::Security;
using test_support::AccountsDialogOnDovecotTest;
using test_support::AccountsDialogTest;
using test_support::describedBySession;
using test_support::fingerprintOf;
using test_support::Form;
using test_support::sessionFailure;
using ::testing::HasSubstr;

// The test program runs in a desktop session of its own with a secret service.
const test::EnteredDesktopSession desktopSession{test::PrivateDesktopSession::SecretService::Running};

// The test goes through the whole life of two accounts and looks at three places after each step:
// the store, the secret service and the form. Passwords are read back through keptPassword(),
// which opens an AccountPasswords of its own, so a value held just in the fixture's `passwords`
// object would not pass.
TEST_F(AccountsDialogTest, AccountsAreAddedEditedAndRemovedThroughTheStoreAndTheSecretService)
{
    // Without a running desktop session the secret service cannot be used, so the test stops here
    // with the session's own reason instead of failing later at the passwords.
    ASSERT_EQ(desktopSession.session.failure(), "");
    // With no account the form starts a new one.
    EXPECT_EQ(control<QListWidget>("AccountList").count(), 0);
    // Port 0 makes fill() leave the port field alone, so the 993 expected below comes from the
    // dialog's own choice for TLS, and the 143 of the second account from its choice for STARTTLS.
    fill({Security::Tls, "imap.example.org", 0, "ann@example.org", "ann's password", "INBOX"});
    click("SaveButton");
    click("AddButton");
    fill({Security::StartTls, "mail.example.net", 0, "bob", "bob's password", "Lists/Spam"});
    click("SaveButton");
    const std::vector<mail::MailAccount> added = {
        {"1", {Security::Tls, "ann@example.org", "imap.example.org", 993, "INBOX"}, ""},
        {"2", {Security::StartTls, "bob", "mail.example.net", 143, "Lists/Spam"}, ""},
    };
    // Whole accounts are compared, so the ids "1" and "2", the ports and the empty fingerprints
    // are checked along with what was typed.
    EXPECT_EQ(store.accounts(), added);
    EXPECT_EQ(control<QListWidget>("AccountList").count(), 2);
    EXPECT_EQ(keptPassword("1"), "ann's password");
    EXPECT_EQ(keptPassword("2"), "bob's password");
    EXPECT_EQ(control<QLineEdit>("PasswordField").text(), "") << "a saved password stays on show";

    // Choosing an account shows it; a change is saved over it, the password kept as it was.
    choose(0);
    // Fields of the form are read after choose(0) because the form last showed the second account;
    // finding the first host here shows that the choice reached the form.
    EXPECT_EQ(control<QLineEdit>("HostField").text(), "imap.example.org");
    EXPECT_EQ(control<QSpinBox>("PortField").value(), 993);
    control<QLineEdit>("MailboxField").setText(QStringLiteral("Junk"));
    // The password field is empty at this point, as a chosen account does not show its password.
    // Saving must take the empty field as "unchanged" and not as a new, empty password, which the
    // check of keptPassword("1") below would catch.
    click("SaveButton");
    EXPECT_EQ(store.accounts().at(0).address.mailbox, "Junk");
    EXPECT_EQ(store.accounts().size(), 2U);
    EXPECT_EQ(keptPassword("1"), "ann's password");

    // "Remove" asks first; "No" keeps the account, "Yes" drops it and its password.
    choose(1);
    // The answers are taken from the front, one for each question: the first click on "Remove"
    // gets "No" and leaves two accounts, the second gets "Yes". An answer left over would fail the
    // test in the fixture's destructor.
    answers = {false, true};
    click("RemoveButton");
    EXPECT_EQ(store.accounts().size(), 2U);
    click("RemoveButton");
    // This one is an ASSERT because the next line reads questions[0], which must exist.
    ASSERT_EQ(questions.size(), 2U);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("mail.example.net"))) << questions[0].toStdString();
    EXPECT_EQ(store.accounts(), (std::vector<mail::MailAccount>{
                                    {"1", {Security::Tls, "ann@example.org", "imap.example.org", 993, "Junk"}, ""}}));
    // Removing an account has to take its password out of the secret service as well, while the
    // password of the account that stays is untouched.
    EXPECT_EQ(keptPassword("2"), std::nullopt);
    EXPECT_EQ(keptPassword("1"), "ann's password");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AccountsDialogTest, AnEmptyListSaysHowToBeginInItsPlace)
{
    auto& emptyList = control<QLabel>("EmptyListLabel");
    auto& list = control<QListWidget>("AccountList");
    // Both halves are needed: the hint and the list share one place, so showing both at once, or
    // neither, counts as wrong.
    const auto showsTheHint = [&] { return emptyList.isVisible() && !list.isVisible(); };
    EXPECT_TRUE(showsTheHint());
    EXPECT_THAT(emptyList.text().toStdString(), HasSubstr("e-mail address"));
    EXPECT_THAT(emptyList.text().toStdString(), HasSubstr("\"Add\""));
    // The address typed beside "Add" starts the new account: most servers know the user by it.
    control<QLineEdit>("EmailField").setText(QStringLiteral(" ann@example.org "));
    click("AddButton");
    EXPECT_EQ(control<QLineEdit>("UserField").text(), "ann@example.org");
    control<QLineEdit>("HostField").setText(QStringLiteral("imap.example.org"));
    click("SaveButton");
    EXPECT_FALSE(showsTheHint());
    EXPECT_TRUE(list.isVisible());
    answers = {true};
    // With the last account gone the dialog has to go back to the hint by itself, without being
    // closed and opened again.
    click("RemoveButton");
    EXPECT_TRUE(store.accounts().empty());
    EXPECT_TRUE(showsTheHint());
}

// Each way of leaving a changed form is tried with each of the three answers. The changed field is
// the first account's mailbox, from "INBOX" to "Junk", so the store tells whether the change was
// saved, and the form tells whether the dialog went on to what the user asked for.
TEST_F(AccountsDialogTest, ChangesNotSavedAreSavedDroppedOrKeptAsTheUserAnswers)
{
    const imap::AccountAddress first{Security::Tls, "ann", "first.example.org", 993, "INBOX"};
    const imap::AccountAddress second{Security::Tls, "bob", "second.example.org", 993, "INBOX"};
    enum class Leaving { ChoosingAnother, Adding, Closing };
    // Discard and Cancel both leave "INBOX" in the store, so `keptMailbox` alone cannot tell them
    // apart; `left` does, being true for Discard and false for Cancel.
    const struct {
        const char* name;
        Leaving leaving;
        QMessageBox::StandardButton answer;
        const char* keptMailbox; // the first account's, after the answer
        bool left;               // the form went on to what the user asked for
    } cases[] = {
        {"another account, Save", Leaving::ChoosingAnother, QMessageBox::Save, "Junk", true},
        {"another account, Discard", Leaving::ChoosingAnother, QMessageBox::Discard, "INBOX", true},
        {"another account, Cancel", Leaving::ChoosingAnother, QMessageBox::Cancel, "INBOX", false},
        {"Add, Save", Leaving::Adding, QMessageBox::Save, "Junk", true},
        {"Add, Discard", Leaving::Adding, QMessageBox::Discard, "INBOX", true},
        {"Add, Cancel", Leaving::Adding, QMessageBox::Cancel, "INBOX", false},
        {"closing, Save", Leaving::Closing, QMessageBox::Save, "Junk", true},
        {"closing, Discard", Leaving::Closing, QMessageBox::Discard, "INBOX", true},
        {"closing, Cancel", Leaving::Closing, QMessageBox::Cancel, "INBOX", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The questions are counted for each case below, so those of the case before must go
        // first.
        choiceQuestions.clear();
        for (const mail::MailAccount& account : store.accounts())
            store.remove(account.id);
        store.add(first, "");
        store.add(second, "");
        // The accounts went into the store without the dialog's help, and opening it anew is what
        // makes it list them. hide() is used and not close() because close() asks about unsaved
        // changes, which a case answered with "Cancel" leaves in the form.
        dialog.hide();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        choose(0);
        // Choosing again and adding with nothing changed ask nothing.
        choose(1);
        choose(0);
        EXPECT_TRUE(choiceQuestions.empty());
        control<QLineEdit>("MailboxField").setText(QStringLiteral("Junk"));
        // Exactly one answer is given. A dialog that asked twice would find the queue empty, and
        // the fixture would report an unexpected question.
        choices = {c.answer};
        switch (c.leaving) {
        case Leaving::ChoosingAnother:
            choose(1);
            break;
        case Leaving::Adding:
            click("AddButton");
            break;
        case Leaving::Closing:
            dialog.close();
            break;
        }
        ASSERT_EQ(choiceQuestions.size(), 1U);
        // The question has to name the account whose changes are at stake, which is the one being
        // left and not the one just clicked.
        EXPECT_THAT(choiceQuestions[0].toStdString(), HasSubstr("ann on first.example.org"));
        EXPECT_EQ(store.accounts().at(0).address.mailbox, c.keptMailbox);
        // Saving on the way to a new account must write over the first account; a third one in the
        // store would mean that the change was saved as a new account.
        EXPECT_EQ(store.accounts().size(), 2U);
        // When the dialog is being closed there is no next form to look at, so its visibility is
        // the result: it stays open after "Cancel" and is gone after "Save" and "Discard".
        if (c.leaving == Leaving::Closing) {
            EXPECT_EQ(dialog.isVisible(), !c.left);
            continue;
        }
        const QString shownHost = control<QLineEdit>("HostField").text();
        // After "Cancel" everything must be as before the click. The list needs its own check,
        // since the click has already moved the selection to the other row and the dialog has to
        // move it back to row 0.
        if (!c.left) {
            EXPECT_EQ(shownHost, "first.example.org");
            EXPECT_EQ(control<QLineEdit>("MailboxField").text(), "Junk");
            EXPECT_EQ(control<QListWidget>("AccountList").currentRow(), 0);
        } else {
            // "Add" leads to an empty form, choosing the other account to that account's host.
            EXPECT_EQ(shownHost, c.leaving == Leaving::Adding ? "" : "second.example.org");
        }
    }
    EXPECT_TRUE(boxes.empty());
}

// A new account has no stored version to compare with, so the test settles what counts as a
// change: an address carried over by "Add" does not, typed fields do. It then shows that "Save" as
// an answer closes the dialog when the saving succeeds, and not otherwise.
TEST_F(AccountsDialogTest, ANewAccountNotSavedIsAskedAboutAndOneThatCannotBeSavedStaysOnShow)
{
    // "Add" with an address, and nothing changed after it: closing asks nothing.
    control<QLineEdit>("EmailField").setText(QStringLiteral("ann@example.org"));
    click("AddButton");
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(choiceQuestions.empty());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // A form with no server cannot be saved: "Save" keeps the dialog open with the reason.
    fill({Security::Tls, "", 0, "ann", "ann's password", "INBOX"});
    choices = {QMessageBox::Save};
    // The answer "Save" runs into the empty server field. Closing all the same would lose what the
    // user typed, so the dialog must stay open and say what is missing.
    dialog.close();
    ASSERT_EQ(choiceQuestions.size(), 1U);
    EXPECT_THAT(choiceQuestions[0].toStdString(), HasSubstr("new mail account"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_THAT(shownProblem(), HasSubstr("Fill in the server"));
    // Filled in, "Save" keeps it and its password, and the dialog closes.
    control<QLineEdit>("HostField").setText(QStringLiteral("imap.example.org"));
    choices = {QMessageBox::Save};
    // Escape reaches a dialog by another path than close(); it has to ask the same question and
    // save in the same way.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(store.accounts(),
              (std::vector<mail::MailAccount>{{"1", {Security::Tls, "ann", "imap.example.org", 993, "INBOX"}, ""}}));
    EXPECT_EQ(keptPassword("1"), "ann's password");
    EXPECT_TRUE(boxes.empty());
}

// A domain's autoconfiguration document naming its IMAP server.
std::string autoconfigDocument(const std::string& host, int port, const std::string& socketType)
{
    // The user name is given as the placeholder %EMAILADDRESS%, which stands for the full address,
    // so a form filled from this document must show the address itself as the user. The values are
    // put in as they are, without XML escaping, so callers must pass plain text free of markup
    // characters.
    return "<?xml version=\"1.0\"?>\n<clientConfig version=\"1.1\"><emailProvider id=\"x\">"
           "<incomingServer type=\"imap\"><hostname>" +
           host + "</hostname><port>" + std::to_string(port) + "</port><socketType>" + socketType +
           "</socketType><username>%EMAILADDRESS%</username>"
           "<authentication>password-cleartext</authentication></incomingServer></emailProvider></clientConfig>\n";
}

// A provider file of the user's, signing in with a password or, given `oauth2`'s JSON, in the browser.
std::string providerFile(const std::string& id, const std::string& domain, const std::string& host, int port,
                         const std::string& security, const std::string& oauth2 = {})
{
    // The arguments go into the JSON unescaped, so quotes and backslashes in them would break the
    // file, and `oauth2` has to be a complete JSON object. The shown name is made from the id:
    // "Example" gives "Example Mail". With an empty `oauth2` the whole member is left out.
    return "{\"id\": \"" + id + "\", \"name\": \"" + id + " Mail\", \"domains\": [\"" + domain +
           "\"], "
           "\"imap\": {\"host\": \"" +
           host + "\", \"port\": " + std::to_string(port) + ", \"security\": \"" + security + "\"}" +
           (oauth2.empty() ? "" : ", \"oauth2\": " + oauth2) + "}";
}

// Documents that are handed out only once the test lets them go, as a slow network would.
class HeldDocuments {
public:
    explicit HeldDocuments(std::map<std::string, std::string> byUrl) : byUrl_(std::move(byUrl)) {}

    // Runs on the dialog's lookup thread, while the test calls release() and asked() from its own.
    // The address is noted before the wait, so the test can see it even while the answer is held
    // back. A URL that is not a key of the map, compared as a whole, gives no document.
    std::optional<std::string> operator()(const std::string& url)
    {
        // A unique_lock is needed for the wait, which gives the mutex up while it sleeps;
        // otherwise release() could not get in to set `free_`.
        std::unique_lock lock(mutex_);
        asked_.push_back(url);
        // Bounded: a test that forgets to let them go does not hang.
        released_.wait_for(lock, std::chrono::seconds(30), [this] { return free_; });
        const auto found = byUrl_.find(url);
        return found != byUrl_.end() ? std::optional(found->second) : std::nullopt;
    }
    // `free_` stays true, so requests that come after the release do not wait at all. All waiting
    // threads are woken, since one lookup may have several requests under way.
    void release()
    {
        const std::lock_guard lock(mutex_);
        free_ = true;
        released_.notify_all();
    }
    // Returns a copy made under the lock, so the caller can go through it while the lookup thread
    // adds further addresses.
    std::vector<std::string> asked()
    {
        const std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    // Guards `free_` and `asked_`, which both threads use; `byUrl_` does not change after
    // construction.
    std::mutex mutex_;
    std::condition_variable released_;
    bool free_ = false;
    std::vector<std::string> asked_;
    std::map<std::string, std::string> byUrl_;
};

// The cases cover where an answer can come from and when it may be used: a provider file of the
// user's, the domain's own document, an answer that comes after the user has typed, and no answer.
// The documents are held back, so the test decides what happens while the lookup is under way.
TEST_F(AccountsDialogTest, AnAddressIsLookedUpOnAThreadAndFillsInTheFormItDidNotChange)
{
    // Port 1143 and STARTTLS differ from the TLS and 993 of an untouched form, so finding them in
    // the form proves that the provider file was used.
    writeProvider("example.json", providerFile("Example", "example.org", "imap.example.org", 1143, "starttls"));
    const std::string autoconfig = "https://autoconfig.example.net/mail/config-v1.1.xml?emailaddress=ann%40example.net";
    const struct {
        const char* name;
        const char* email;
        bool userTypesMeanwhile;
        const char* host;
        int port;
        Security security;
        const char* said;   // a part of the line under "Add"
        bool asksTheDomain; // the domain's documents are fetched
    } cases[] = {
        {"a provider file", "ann@example.org", false, "imap.example.org", 1143, Security::StartTls,
         "Filled in from Example Mail", false},
        {"the domain's document", "ann@example.net", false, "mail.example.net", 993, Security::Tls,
         "Filled in from https://autoconfig.example.net/", true},
        {"a provider file, the user typed meanwhile", "ann@example.org", true, "typed.example.org", 993, Security::Tls,
         "changed meanwhile", false},
        {"nothing found", "ann@nowhere.example", false, "", 993, Security::Tls, "found nothing", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The object is shared between the test, which releases it, and the function in
        // `documents`, which the lookup calls. A std::function must be able to copy what it holds,
        // and a class with a mutex cannot be copied, hence the shared pointer.
        auto held = std::make_shared<HeldDocuments>(std::map<std::string, std::string>{
            {autoconfig, autoconfigDocument("mail.example.net", 993, "SSL")}});
        documents = [held](const std::string& url) { return (*held)(url); };
        // Each case starts from a dialog just opened.
        dialog.hide();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        control<QLineEdit>("EmailField").setText(QString::fromLatin1(c.email));
        click("AddButton");
        // The click came back while the lookup goes on: the window is not held up.
        EXPECT_TRUE(dialog.guessing());
        EXPECT_THAT(control<QLabel>("GuessLabel").text().toStdString(), HasSubstr("Looking up"));
        // Typing the host alone marks the form as the user's. The lookup still finds
        // imap.example.org with 1143 and STARTTLS, but the case expects the typed host with 993
        // and TLS: the answer is dropped as a whole and not merged field by field.
        if (c.userTypesMeanwhile)
            control<QLineEdit>("HostField").setText(QStringLiteral("typed.example.org"));
        held->release();
        ASSERT_TRUE(test::runUntil([this] { return !dialog.guessing(); }, std::chrono::seconds(30)));
        // A provider file that knows the domain must settle the lookup without a request to the
        // network; the domain is asked in the other two cases, and its autoconfig host comes
        // first.
        EXPECT_EQ(!held->asked().empty(), c.asksTheDomain);
        if (c.asksTheDomain) {
            EXPECT_THAT(held->asked().at(0), ::testing::StartsWith("https://autoconfig."));
        }
        EXPECT_EQ(control<QLineEdit>("HostField").text().toStdString(), c.host);
        EXPECT_EQ(control<QSpinBox>("PortField").value(), c.port);
        EXPECT_EQ(control<QComboBox>("SecurityField").currentData().toInt(), static_cast<int>(c.security));
        // The user name is the typed address in all four cases, including the one where the lookup
        // finds nothing, because "Add" puts it there before any answer.
        EXPECT_EQ(control<QLineEdit>("UserField").text().toStdString(), c.email);
        EXPECT_THAT(control<QLabel>("GuessLabel").text().toStdString(), HasSubstr(c.said));
        if (!c.userTypesMeanwhile) {
            // Filled in by the lookup, the form holds nothing of the user's yet: closing asks nothing.
            dialog.close();
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_TRUE(choiceQuestions.empty());
        }
    }
    EXPECT_TRUE(boxes.empty());
}

// Closing must neither wait for the lookup nor let its answer in later. The document would fill in
// mail.example.net, so a host field that is still empty after reopening shows that the answer was
// dropped.
TEST_F(AccountsDialogTest, ALookupStillUnderWayWhenTheDialogClosesIsDropped)
{
    auto held = std::make_shared<HeldDocuments>(std::map<std::string, std::string>{
        {"https://autoconfig.example.net/mail/config-v1.1.xml?emailaddress=ann%40example.net",
         autoconfigDocument("mail.example.net", 993, "SSL")}});
    documents = [held](const std::string& url) { return (*held)(url); };
    control<QLineEdit>("EmailField").setText(QStringLiteral("ann@example.net"));
    click("AddButton");
    ASSERT_TRUE(dialog.guessing());
    QElapsedTimer closing;
    closing.start();
    dialog.close();
    // The request is still held at this point and would be for up to 30 seconds, so a close that
    // waited for the lookup thread would go far past these 5 seconds.
    EXPECT_LT(closing.elapsed(), 5000);
    EXPECT_FALSE(dialog.guessing());
    held->release();
    // The events are run after the release, so that an answer queued for the dialog would be
    // delivered now; without this the test could pass just because nothing had been processed yet.
    test::runFor(std::chrono::milliseconds(300));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    test::runFor(std::chrono::milliseconds(100));
    EXPECT_EQ(control<QLineEdit>("HostField").text(), "");
    EXPECT_EQ(control<QLabel>("GuessLabel").text(), "");
}

TEST_F(AccountsDialogTest, ADamagedProviderFileIsNamedOnceAndTheOthersStillServe)
{
    // The text breaks off in the middle of an object, so it cannot be parsed as JSON.
    writeProvider("damaged.json", "{\"id\": \"damaged\", \"name\": ");
    writeProvider("example.json", providerFile("Example", "example.org", "imap.example.org", 993, "tls"));
    // "Add" is done twice because the damaged file is met by both lookups, yet the user should be
    // told of it once. Both rounds must also find the good file next to it.
    for (int add = 0; add < 2; ++add) {
        control<QLineEdit>("EmailField").setText(QStringLiteral("ann@example.org"));
        click("AddButton");
        ASSERT_TRUE(test::runUntil([this] { return !dialog.guessing(); }));
        EXPECT_EQ(control<QLineEdit>("HostField").text(), "imap.example.org");
    }
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_THAT(boxes[0].text.toStdString(), HasSubstr("provider files"));
    // The box has to give the full path, as the user needs it to find and mend the file.
    EXPECT_THAT(boxes[0].text.toStdString(), HasSubstr(dataHome.file("quellix/providers/damaged.json")));
}

// When QUELLIX_SCREENSHOT names a file, the dialog as it is drawn is saved to it: README's
// picture of it is taken so (see README).
void saveScreenshot(QWidget& dialog)
{
    // Unset and empty are treated alike, so an ordinary test run writes nothing.
    const char* file = std::getenv("QUELLIX_SCREENSHOT");
    if (file == nullptr || *file == '\0')
        return;
    // The image format follows from the file name's suffix. A picture that cannot be written fails
    // the test that called this, so a wrong path does not go unnoticed.
    EXPECT_TRUE(dialog.grab().save(QString::fromLocal8Bit(file))) << file;
}

TEST_F(AccountsDialogTest, AProviderThatSignsInInTheBrowserShowsSignInAndItsClientIdInsteadOfThePassword)
{
    // Beside an account of another kind already there; the address is Gmail's, whose preset
    // the build ships.
    store.add({Security::Tls, "ann@example.org", "imap.example.org", 993, "INBOX"}, "");
    // Opening the dialog anew makes it show the account just put into the store.
    dialog.hide();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    control<QLineEdit>("EmailField").setText(QStringLiteral("ann.lee@gmail.com"));
    click("AddButton");
    ASSERT_TRUE(test::runUntil([this] { return !dialog.guessing(); }));
    saveScreenshot(dialog);
    EXPECT_EQ(control<QLineEdit>("HostField").text(), "imap.gmail.com");
    EXPECT_THAT(control<QLabel>("GuessLabel").text().toStdString(), HasSubstr("Gmail"));
    auto& signIn = control<QComboBox>("SignInField");
    // The lookup sets the kind of sign-in along with the server, and the fields that show follow
    // from it: a browser sign-in hides the password and brings up the button and the client id.
    EXPECT_EQ(signIn.currentData().toInt(), static_cast<int>(imap::Authentication::XOAuth2));
    EXPECT_FALSE(control<QLineEdit>("PasswordField").isVisible());
    EXPECT_TRUE(control<QPushButton>("SignInButton").isVisible());
    EXPECT_TRUE(control<QLineEdit>("ClientIdField").isVisible());
    EXPECT_THAT(control<QLabel>("ClientIdNote").text().toStdString(), HasSubstr("desktop app"));
    // Without a client id there is none to sign in with until the user gives one.
    control<QLineEdit>("ClientIdField").clear();
    click("SignInButton");
    // The refusal must come before anything starts: no sign-in under way, a reason under the form,
    // and no address handed to the browser.
    EXPECT_FALSE(dialog.signingIn());
    EXPECT_THAT(shownProblem(), HasSubstr("client id"));
    EXPECT_TRUE(desktop.urls.empty());
    // Nor can "Test" connect before a sign-in.
    click("TestButton");
    EXPECT_FALSE(dialog.testing());
    EXPECT_THAT(shownProblem(), HasSubstr("Sign in first"));
    // The password stays a choice; chosen, the form is a password account's again.
    signIn.setCurrentIndex(signIn.findData(static_cast<int>(imap::Authentication::Password)));
    EXPECT_TRUE(control<QLineEdit>("PasswordField").isVisible());
    EXPECT_FALSE(control<QPushButton>("SignInButton").isVisible());
    EXPECT_FALSE(control<QLineEdit>("ClientIdField").isVisible());
    // A password account's form offers no browser sign-in.
    choices = {QMessageBox::Discard};
    // The address is emptied first, so "Add" has nothing to look up and gives a plain password
    // form. The choice and the client id were changed above, so this click asks about them, and
    // the "Discard" queued before answers it.
    control<QLineEdit>("EmailField").clear();
    click("AddButton");
    // One entry, the password, is left in the field: the browser sign-in of the provider shown
    // before must not be carried over to the new form.
    EXPECT_EQ(signIn.count(), 1);
    EXPECT_FALSE(control<QPushButton>("SignInButton").isVisible());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AccountsDialogTest, AClientIdAndSecretOfTheUsersOwnAreKeptWithTheAccount)
{
    // Google wants the secret it hands a desktop app with its id at each token request.
    control<QLineEdit>("EmailField").setText(QStringLiteral("ann.lee@gmail.com"));
    click("AddButton");
    ASSERT_TRUE(test::runUntil([this] { return !dialog.guessing(); }));
    ASSERT_TRUE(control<QLineEdit>("ClientSecretField").isVisible());
    control<QLineEdit>("ClientIdField").setText(QStringLiteral("1234-own.apps.example"));
    control<QLineEdit>("ClientSecretField").setText(QStringLiteral(" GOCSPX-own "));
    // Saving works without a sign-in and without a password; the client's data belong to the
    // account and not to its tokens.
    click("SaveButton");
    ASSERT_EQ(store.accounts().size(), 1U);
    const mail::MailAccount saved = store.accounts().at(0);
    ASSERT_TRUE(saved.oauth.has_value());
    EXPECT_EQ(saved.oauth->clientId, "1234-own.apps.example");
    // Blanks around the typed secret, as copying may bring along, are dropped before it is kept.
    EXPECT_EQ(saved.oauth->clientSecret, "GOCSPX-own");
    // The token address was not typed by anyone here; it comes from the preset, and the account
    // keeps it next to the user's own client id.
    EXPECT_EQ(saved.oauth->tokenUrl, "https://oauth2.googleapis.com/token");

    // Shown again as kept, and gone from a password account's form.
    dialog.hide();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Unlike a password, the client secret is shown again when the account is opened.
    EXPECT_EQ(control<QLineEdit>("ClientSecretField").text(), "GOCSPX-own");
    auto& signIn = control<QComboBox>("SignInField");
    signIn.setCurrentIndex(signIn.findData(static_cast<int>(imap::Authentication::Password)));
    EXPECT_FALSE(control<QLineEdit>("ClientSecretField").isVisible());
    EXPECT_TRUE(boxes.empty());
}

// Nobody signs in during this test, so the sign-in would go on waiting for the browser to come
// back. Both ways out, the same button again and closing the dialog, must end it quickly, without
// a message and without a question about changes.
TEST_F(AccountsDialogTest, SignInOpensTheBrowserAndWaitsUntilTheUserGivesUpOrClosesTheDialog)
{
    const std::string authorizationUrl = "https://auth.example.org/authorize";
    writeProvider("example.json",
                  providerFile("Example", "example.org", "imap.example.org", 993, "tls",
                               "{\"authorization_url\": \"" + authorizationUrl +
                                   "\", \"token_url\": "
                                   "\"https://auth.example.org/token\", \"scopes\": [\"mail\"], \"client_id\": "
                                   "\"quellix-test\", \"sasl\": \"oauthbearer\"}"));
    // The functions are run inside the loop, each against a fresh sign-in. The first leaves the
    // dialog open and the second closes it, which is why each round makes sure that the dialog is
    // visible.
    const std::vector<std::pair<const char*, std::function<void()>>> givingUp = {
        {"the button again", [this] { click("SignInButton"); }},
        {"closing the dialog", [this] { dialog.close(); }},
    };
    for (const auto& [how, giveUp] : givingUp) {
        SCOPED_TRACE(how);
        if (!dialog.isVisible()) {
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        }
        // Exactly one opened address is expected for each round, so those of the round before are
        // removed.
        desktop.urls.clear();
        control<QLineEdit>("EmailField").setText(QStringLiteral("ann@example.org"));
        click("AddButton");
        ASSERT_TRUE(test::runUntil([this] { return !dialog.guessing(); }));
        EXPECT_EQ(control<QComboBox>("SignInField").currentData().toInt(),
                  static_cast<int>(imap::Authentication::OAuthBearer));
        click("SignInButton");
        // The browser gets the provider's page, from the window's thread.
        ASSERT_TRUE(test::runUntil([this] { return !desktop.urls.empty(); }));
        ASSERT_EQ(desktop.urls.size(), 1U);
        // The fully encoded form is the one that goes over the wire, so the comparison does not
        // depend on how Qt would make the address readable.
        const std::string opened = desktop.urls[0].toString(QUrl::FullyEncoded).toStdString();
        EXPECT_TRUE(opened.starts_with(authorizationUrl + "?")) << opened;
        EXPECT_THAT(opened, HasSubstr("client_id=quellix-test"));
        EXPECT_TRUE(dialog.signingIn());
        // The button changes its meaning while the sign-in runs, which is what makes "the button
        // again" a way to give up; its text has to change back afterwards.
        EXPECT_EQ(control<QPushButton>("SignInButton").text(), "Cancel sign-in");
        EXPECT_THAT(shownResult(), HasSubstr("Waiting for you to sign in"));
        QElapsedTimer ending;
        ending.start();
        giveUp();
        EXPECT_LT(ending.elapsed(), 5000);
        EXPECT_FALSE(dialog.signingIn());
        EXPECT_EQ(control<QPushButton>("SignInButton").text(), "Sign in…");
        // The broken-off sign-in may still have something queued. Running the events for a moment
        // would bring up a late error box or a second browser page before the checks that follow.
        test::runFor(std::chrono::milliseconds(300));
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(desktop.urls.size(), 1U);
    }
    // The form was filled in by the lookup alone, so closing it during the sign-in has nothing of
    // the user's to ask about.
    EXPECT_TRUE(choiceQuestions.empty());
}

TEST_F(AccountsDialogTest, AnAddressThatMayNotBeUsedIsRefusedWithItsReasonUnderTheForm)
{
    // The plain cases show that the host itself must be this computer: an address in a private
    // network is refused, and so is localhost.example.org, which merely begins with "localhost". A
    // host of one blank counts as empty.
    const struct {
        Form form;
        const char* reason; // a part of the text under the form
    } refused[] = {
        {{Security::Plain, "imap.example.org", 143, "ann", "", "INBOX"}, "only to this computer"},
        {{Security::Plain, "10.0.0.1", 143, "ann", "", "INBOX"}, "only to this computer"},
        {{Security::Plain, "localhost.example.org", 143, "ann", "", "INBOX"}, "only to this computer"},
        {{Security::Tls, " ", 0, "ann", "", "INBOX"}, "Fill in the server"},
        {{Security::Tls, "imap.example.org", 0, "", "", "INBOX"}, "Fill in the user name"},
        {{Security::Tls, "imap.example.org", 0, "ann", "", ""}, "Fill in the mailbox"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.form.host + " " + r.form.user + " " + r.form.mailbox);
        fill(r.form);
        // "Save" and "Test" must refuse the same forms with the same reason; otherwise an account
        // could be stored that cannot be tested, or a password sent where saving would be refused.
        for (const char* button : {"SaveButton", "TestButton"}) {
            click(button);
            EXPECT_TRUE(control<QLabel>("ProblemLabel").text().contains(QString::fromLatin1(r.reason)))
                << button << ": " << shownProblem();
            EXPECT_FALSE(dialog.testing()) << button;
        }
        // No refused form may leave anything behind, so the store is looked at after both buttons.
        EXPECT_TRUE(store.accounts().empty());
    }
    EXPECT_TRUE(boxes.empty());
    // Plain is for this computer only, and there it is kept.
    fill({Security::Plain, "127.0.0.1", 10143, "ann", "", "INBOX"});
    click("SaveButton");
    EXPECT_EQ(shownProblem(), "");
    // The account is stored although its password is empty: saving does not require one.
    EXPECT_EQ(store.accounts().size(), 1U);
}

// A fingerprint was accepted for the certificate of one server, so it may outlast a change of the
// mailbox or the user, but not of the host or the port, behind which another server may answer.
TEST_F(AccountsDialogTest, AnAcceptedFingerprintStaysOnlyWithItsServer)
{
    // All values are texts so that one table serves both kinds of field; the port's is turned into
    // a number when it is set.
    const struct {
        const char* change;
        const char* field;
        QString value;
        std::string keptFingerprint;
    } cases[] = {
        {"the mailbox", "MailboxField", QStringLiteral("Junk"), "AA:BB:CC"},
        {"the user", "UserField", QStringLiteral("ann2"), "AA:BB:CC"},
        {"the host", "HostField", QStringLiteral("imap2.example.org"), ""},
        {"the port", "PortField", QStringLiteral("1993"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        store.add({Security::Tls, "ann", "imap.example.org", 993, "INBOX"}, "AA:BB:CC");
        dialog.hide();
        dialog.show();
        // The accounts of the earlier cases stay in the store, so the one under test is the last
        // row in the list and the last account in the store.
        choose(control<QListWidget>("AccountList").count() - 1);
        // The field is fetched as a plain QWidget because its kind differs from case to case. The
        // cast gives a spin box for the port and null for the others, which are line edits.
        if (auto* port = qobject_cast<QSpinBox*>(&control<QWidget>(c.field)))
            port->setValue(c.value.toInt());
        else
            control<QLineEdit>(c.field).setText(c.value);
        click("SaveButton");
        EXPECT_EQ(store.accounts().back().acceptedFingerprint, c.keptFingerprint);
    }
}

// The port follows the security as long as it is the usual one of the security before: 993 becomes
// 143 on the change to STARTTLS. Once set to 1143 it is taken as the user's choice, and going back
// to TLS leaves it. fill() is given port 0 each time, so that it does not touch the field itself.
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

TEST_F(AccountsDialogOnDovecotTest, TestConnectsOnAThreadAndShowsWhatTheServerHas)
{
    test::DovecotServer server;
    server.addMessage("INBOX", "From: a@example.org\r\nSubject: one\r\n\r\nbody\r\n");
    fill({Security::Plain, "127.0.0.1", server.port(), "tester", "secret", "INBOX"});
    click("TestButton");
    // The click came back while the connection goes on: the window is not held up.
    EXPECT_TRUE(dialog.testing());
    // The button stays disabled until the running test ends, so a second connection cannot be
    // started beside the first.
    EXPECT_FALSE(control<QPushButton>("TestButton").isEnabled());
    EXPECT_TRUE(shownResult().starts_with("Testing")) << shownResult();
    ASSERT_TRUE(test::runUntil([this] { return !dialog.testing(); }, std::chrono::seconds(60)));
    // The expected text is taken from a second session with the same options and not written out
    // here, so the test holds whatever the server reports. That session runs after the dialog's
    // has ended.
    EXPECT_EQ(shownResult(),
              describedBySession(sessionOptions({Security::Plain, "tester", "127.0.0.1", server.port(), "INBOX"},
                                                "secret")));
    EXPECT_TRUE(control<QPushButton>("TestButton").isEnabled());
    EXPECT_TRUE(boxes.empty());
}

// The dialog here is a second one, given the checks whose state it shows. One account works and
// the other cannot connect, so the label goes from "Not checked yet" to a result and, for the
// other row, to a failure.
TEST_F(AccountsDialogOnDovecotTest, TheChosenAccountShowsItsChecksFromItsLastCheckToItsFailure)
{
    test::DovecotServer server;
    server.addMessage("INBOX", "From: Eve <eve@example.org>\r\nSubject: Cheap pills\r\n\r\nHello.\r\n");
    server.addMessage("INBOX", "From: Carl <carl@example.org>\r\nSubject: Holiday photos\r\n\r\nHello.\r\n");
    // The checks with a host of their own, and a dialog on the accounts they check.
    test::TempFolder checksFolder;
    test::RecordingAccountHost host(checksFolder);
    mail::AccountStore checkedStore(host.settings());
    const std::string working =
        checkedStore.add({Security::Plain, server.options().user, "127.0.0.1", server.port(), "INBOX"}, {}).id;
    // This address has a port that was free a moment ago, with no server behind it, so connecting
    // fails without a long wait.
    const std::string failing =
        checkedStore.add({Security::Plain, server.options().user, "127.0.0.1", test::freeLoopbackPort(), "INBOX"}, {})
            .id;
    // Both accounts need a password, so that the second one fails at the connection and not for
    // want of a password.
    for (const std::string& id : {working, failing})
        passwords.setPassword(id, server.options().password);
    mail::AccountChecks checks(host, host, passwords, 200);
    // Declared after `checks`, the dialog is destroyed before it and so does not outlive the
    // object it points to.
    AccountsDialog stateDialog(checkedStore, passwords, desktop, {}, &checks);
    stateDialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stateDialog));
    const auto shownState = [&] {
        return quellix::test::child<QLabel>(stateDialog, "AccountStateLabel").text().toStdString();
    };
    EXPECT_THAT(shownState(), HasSubstr("Not checked yet"));

    checks.run();
    ASSERT_TRUE(test::runUntil([&] { return !checks.passesInHand(); }, std::chrono::seconds(60)));
    // Shown as the checks change it, for the account the form shows.
    EXPECT_THAT(shownState(), HasSubstr("Last checked"));
    // Both messages on the server are counted as judged, and one of them was moved.
    EXPECT_THAT(shownState(), HasSubstr("2 judged, 1 moved to the Trash")) << shownState();
    // Choosing another account must switch the state line at once, with no new check in between.
    quellix::test::child<QListWidget>(stateDialog, "AccountList").setCurrentRow(1);
    EXPECT_THAT(shownState(), HasSubstr("Failing since"));
    // The port is the part of the address that tells the two accounts apart, so finding it shows
    // that the failure is the second account's own.
    EXPECT_THAT(shownState(), HasSubstr(std::to_string(checkedStore.accounts().at(1).address.port)));
    stateDialog.hide();
    // The fixture's destructor forgets the passwords of the accounts in `store`; these two belong
    // to `checkedStore`, so without this loop their passwords would stay in the secret service for
    // the tests that follow.
    for (const std::string& id : {working, failing})
        passwords.forget(id);
    EXPECT_TRUE(boxes.empty());
}

// A server that takes the connection and never answers: the session would wait for its
// 30-second timeout (and for ever on a server that hangs inside an answer), and the user
// must not wait with it.
class AccountsDialogOnSilentServerTest : public AccountsDialogTest {
protected:
    // Must stay declared before `form`, whose initializer asks it for the port; members are
    // initialized in the order of their declaration.
    const test::SilentListener silent;
    const Form form{Security::Plain, "127.0.0.1", silent.port(), "tester", "secret", "INBOX"};
};

// The server answers nothing, so each connection is certain to be still under way when the dialog
// is closed. Every way of closing must end it in far less than the session's timeout, and leave a
// dialog that can be opened and used again.
TEST_F(AccountsDialogOnSilentServerTest, ClosingTheDialogDuringATestBreaksItOffAtOnce)
{
    // Each way the dialog is closed; the user's ways first ask about the form's changes, here
    // answered "Discard".
    const struct {
        const char* how;
        std::function<void()> closeDialog;
        bool asks;
    } closings[] = {
        // "Close" is disabled while the test runs; done() is what it would end in.
        {"done()", [this] { dialog.done(QDialog::Rejected); }, false},
        {"the window's close", [this] { dialog.close(); }, true},
        {"Escape", [this] { QTest::keyClick(&dialog, Qt::Key_Escape); }, true},
    };
    for (const auto& [how, closeDialog, asks] : closings) {
        SCOPED_TRACE(how);
        choiceQuestions.clear();
        // An answer is queued just for the ways that ask. With done() the queue stays empty, so a
        // question there would be reported as unexpected.
        if (asks)
            choices = {QMessageBox::Discard};
        if (!dialog.isVisible()) {
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        }
        fill(form);
        click("TestButton");
        ASSERT_TRUE(dialog.testing());
        // Gives the thread time to connect and to be waiting for the server, which is the state
        // that has to be broken off; closing at once might catch it before it had begun.
        test::runFor(std::chrono::milliseconds(200));
        QElapsedTimer closing;
        closing.start();
        closeDialog();
        // The bound is half the session's 30-second timeout: generous for a slow machine, yet out
        // of reach for a close that waits for the server.
        EXPECT_LT(closing.elapsed(), 15000);
        EXPECT_EQ(choiceQuestions.size(), asks ? 1U : 0U);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(dialog.testing());
        // The broken-off connection tells nothing afterwards, and the dialog opens ready.
        test::runFor(std::chrono::milliseconds(300));
        EXPECT_TRUE(boxes.empty());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(control<QPushButton>("TestButton").isEnabled());
        // The line that said a test was running must be gone too, or the reopened dialog would
        // seem to be still at it.
        EXPECT_EQ(shownResult(), "");
    }
}

// The dialog lives as long as the program: at exit it goes with a test under way, and the
// exit must not wait for the server.
TEST_F(AccountsDialogOnSilentServerTest, ADialogDestroyedDuringATestDoesNotWaitForTheServer)
{
    // A dialog of the test's own is needed, as the fixture's lives until the fixture ends. fill()
    // and click() work on the fixture's dialog, so the form is filled in by hand here, the
    // security before the port as in fill().
    auto other = std::make_unique<AccountsDialog>(store, passwords, desktop, AccountLookup{});
    other->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other.get()));
    const auto field = [&](const char* name) -> QLineEdit& { return quellix::test::child<QLineEdit>(*other, name); };
    auto& security = quellix::test::child<QComboBox>(*other, "SecurityField");
    security.setCurrentIndex(security.findData(static_cast<int>(Security::Plain)));
    field("HostField").setText(QStringLiteral("127.0.0.1"));
    quellix::test::child<QSpinBox>(*other, "PortField").setValue(silent.port());
    field("UserField").setText(QStringLiteral("tester"));
    field("PasswordField").setText(QStringLiteral("secret"));
    quellix::test::click(*other, "TestButton");
    ASSERT_TRUE(other->testing());
    test::runFor(std::chrono::milliseconds(200));

    // The session's own timeout is 30 seconds; the exit is bounded far below it.
    QElapsedTimer destroying;
    destroying.start();
    // Runs the destructor with the connection still open; the time until it returns is what is
    // measured.
    other.reset();
    EXPECT_LT(destroying.elapsed(), 15000);
    // Anything the broken-off connection still had queued for the destroyed dialog would arrive
    // now, as a box or as a crash.
    test::runFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(boxes.empty());
}

// The box must carry the session's own message and add nothing but a full stop. The expected text
// comes from a session made here with the same wrong password, so the wording is not repeated in
// the test.
TEST_F(AccountsDialogOnDovecotTest, AFailedTestShowsTheSessionsMessageInABox)
{
    test::DovecotServer server;
    fill({Security::Plain, "127.0.0.1", server.port(), "tester", "wrong password", "INBOX"});
    testAndWait();
    const auto options = sessionOptions({Security::Plain, "tester", "127.0.0.1", server.port(), "INBOX"},
                                        "wrong password");
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, withFullStop(QString::fromStdString(sessionFailure(options))));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(shownResult(), "Not connected.");
}

TEST_F(AccountsDialogOnDovecotTest, ATestWhoseConnectionIsCutInsideTheListAnswerFailsAtOnceInABox)
{
    test::DovecotServer server;
    const test::CuttingRelay relay(server.port(), "LIST", 20);
    // The dialog is given the relay's port and not the server's, so that its whole connection runs
    // through the place where it is cut.
    fill({Security::Plain, "127.0.0.1", relay.port(), "tester", "secret", "INBOX"});
    QElapsedTimer testing;
    testing.start();
    testAndWait();
    // At the end of the stream, not after the session's 30 s timeout.
    EXPECT_LT(testing.elapsed(), 10000);
    // One cut means that the failure came from the relay, and that the dialog did not quietly
    // connect a second time.
    EXPECT_EQ(relay.cuts(), 1);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    // The message names the address the user typed, with the relay's port, so it can be matched
    // with the form.
    EXPECT_THAT(boxes[0].text.toStdString(), HasSubstr("127.0.0.1:" + std::to_string(relay.port())));
    EXPECT_EQ(shownResult(), "Not connected.");
    EXPECT_TRUE(control<QPushButton>("TestButton").isEnabled());
    // A failed test must leave nothing running that would keep the dialog from closing.
    dialog.done(QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(AccountsDialogOnDovecotTest, AStoredAccountWithoutAPasswordAsksForItOnceAndKeepsItWhenItLogsIn)
{
    test::DovecotServer server;
    fill({Security::Plain, "127.0.0.1", server.port(), "tester", "", "INBOX"});
    // Saving with an empty password stores the account and no password, which is what makes "Test"
    // ask for one.
    click("SaveButton");
    ASSERT_EQ(store.accounts().size(), 1U);
    // Cancelled: no connection is made.
    promptAnswer.reset();
    click("TestButton");
    // The prompt is answered while the click is still being handled, so the result can be checked
    // right after it, without waiting.
    EXPECT_FALSE(dialog.testing());
    EXPECT_EQ(prompts, 1);
    promptAnswer = QStringLiteral("secret");
    testAndWait();
    EXPECT_EQ(prompts, 2);
    EXPECT_TRUE(boxes.empty());
    // The typed password is kept after a login that worked, and a later run finds it in the secret
    // service; that is why the second "Test" has nothing to ask.
    EXPECT_EQ(keptPassword(store.accounts().at(0).id), "secret");
    // A second "Test" asks nothing.
    testAndWait();
    EXPECT_EQ(prompts, 2);
}

TEST_F(AccountsDialogOnDovecotTest, ASelfSignedCertificateIsOfferedByItsFingerprintAndKeptWhenAccepted)
{
    test::DovecotServer server({.tls = true});
    // The expected fingerprint is computed by openssl from the server's certificate file,
    // independently of the program's own way of working it out.
    const std::string fingerprint = fingerprintOf(server.certificateFile());
    // The second case is a server whose certificate is not the one accepted earlier. It must be
    // offered again and not simply refused or taken, and after a "No" the old fingerprint
    // "AA:BB:CC" has to stay as it was.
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
        const mail::MailAccount account = store.add({Security::Tls, "tester", "127.0.0.1", server.tlsPort(), "INBOX"},
                                                    c.acceptedBefore);
        // With the password already kept no prompt comes up, so the certificate is the one thing
        // the user is asked about.
        passwords.setPassword(account.id, "secret");
        dialog.hide();
        dialog.show();
        // Each case adds an account to those before it, so the last row is the one just added.
        choose(control<QListWidget>("AccountList").count() - 1);
        questions.clear();
        answers = {c.accepted};
        testAndWait();
        ASSERT_EQ(questions.size(), 1U);
        EXPECT_TRUE(questions[0].contains(QString::fromStdString(fingerprint))) << questions[0].toStdString();
        // When another certificate had been accepted, the question must show both fingerprints, so
        // that the user can see that it has changed and compare them.
        if (!c.acceptedBefore.empty()) {
            EXPECT_TRUE(questions[0].contains(QString::fromStdString(c.acceptedBefore))) << questions[0].toStdString();
        }
        EXPECT_EQ(store.accounts().back().acceptedFingerprint, c.keptAfter);
        // Accepted: tested again at once with it, and connected.
        EXPECT_EQ(shownResult(), c.accepted ? describedBySession(sessionOptions(account.address, "secret", fingerprint))
                                            : "Not connected.");
        EXPECT_TRUE(boxes.empty());
    }
}

// The account is not in the store yet when its certificate is accepted, so the dialog has to hold
// the fingerprint with the form, use it for the next test and write it out at "Save".
TEST_F(AccountsDialogOnDovecotTest, ACertificateAcceptedForANewAccountIsKeptWhenItIsSaved)
{
    test::DovecotServer server({.tls = true});
    const imap::AccountAddress address{Security::Tls, "tester", "127.0.0.1", server.tlsPort(), "INBOX"};
    fill({address.security, address.host, address.port, address.user, "secret", address.mailbox});
    answers = {true};
    testAndWait();
    ASSERT_EQ(questions.size(), 1U);
    const std::string fingerprint = fingerprintOf(server.certificateFile());
    EXPECT_EQ(shownResult(), describedBySession(sessionOptions(address, "secret", fingerprint)));
    // Accepted once: a second test asks nothing.
    testAndWait();
    // Still the one question from the first test: the second one used the fingerprint accepted for
    // this form.
    EXPECT_EQ(questions.size(), 1U);
    click("SaveButton");
    EXPECT_EQ(store.accounts(), (std::vector<mail::MailAccount>{{"1", address, fingerprint}}));
    EXPECT_TRUE(boxes.empty());
}

// The tests that sign in, at a real Glewlwyd, and connect with the token to a Dovecot that
// asks Glewlwyd about it.
class AccountsDialogOnGlewlwydTest : public AccountsDialogOnDovecotTest {
protected:
    void SetUp() override
    {
        // A skip in the base class returns from the base's SetUp alone, and the lines below still
        // run; the test body is left out either way.
        AccountsDialogOnDovecotTest::SetUp();
        if (const std::string why = test::GlewlwydServer::unavailable(); !why.empty()) {
            // Where Glewlwyd is required a skip would hide that these tests no longer run, so its
            // absence is a failure there.
            if (test::GlewlwydServer::requiredHere())
                FAIL() << "scripts/install-deps installs Glewlwyd for CI, yet " << why;
            GTEST_SKIP() << "no Glewlwyd to sign in at: " << why;
        }
    }

    // Glewlwyd's client comes back to a fixed address, which it compares literally.
    static test::GlewlwydOptions authorizationOptions()
    {
        test::GlewlwydOptions options;
        // The port is picked before the sign-in starts, because the same address must go to the
        // server as the client's registered one and into the account's settings; a port chosen at
        // sign-in could not match.
        options.redirectUri = "http://127.0.0.1:" + std::to_string(test::freeLoopbackPort()) + "/";
        return options;
    }

    // A Dovecot that takes the tokens `authorization` hands its user.
    static test::DovecotOptions imapOptions(const test::GlewlwydServer& authorization)
    {
        test::DovecotOptions options;
        // The user Dovecot knows is the address that Glewlwyd's user has, since the token is
        // checked against that name.
        options.user = authorization.options().email;
        options.oauth2UserinfoUrl = authorization.userinfoEndpoint();
        return options;
    }

    // Plays the user's browser at the sign-in `address`: signs in and consents, then follows
    // the redirect back to the sign-in's listener.
    static void signInAt(const test::GlewlwydServer& authorization, const std::string& address)
    {
        const std::string redirect = authorization.signInAndConsent(address);
        ASSERT_TRUE(redirect.starts_with(authorization.options().redirectUri)) << redirect;
        const std::string listener = "http://127.0.0.1:";
        const auto port = static_cast<std::uint16_t>(std::stoi(redirect.substr(listener.size())));
        const test::HttpAnswer page = test::loopbackHttp(port, "GET",
                                                         redirect.substr(redirect.find('/', listener.size())));
        // The answer comes from the dialog's own listener, so a 200 shows that the sign-in was
        // still waiting and took the redirect.
        EXPECT_EQ(page.status, 200) << page.body;
    }

    // "Add" for the Glewlwyd user's address, found in a provider file as a user would write it
    // for a provider of their own, then "Sign in…", the test playing the user's browser.
    void addAndSignIn(const test::GlewlwydServer& authorization, const test::DovecotServer& imap)
    {
        // The provider file is tied to the domain example.org, so the server's user must have an
        // address there to be found. On return the browser's part is done, but the dialog may
        // still be fetching the tokens; callers wait for signingIn() to end.
        const test::GlewlwydOptions& options = authorization.options();
        writeProvider("glewlwyd.json",
                      providerFile("Glewlwyd", "example.org", "127.0.0.1", imap.port(), "plain",
                                   "{\"authorization_url\": \"" + authorization.authorizationEndpoint() +
                                       "\", \"token_url\": \"" + authorization.tokenEndpoint() +
                                       "\", \"scopes\": [\"openid\", \"mail\"], \"client_id\": \"" + options.clientId +
                                       "\", \"sasl\": \"xoauth2\", \"redirect_uri\": \"" + options.redirectUri +
                                       "\"}"));
        control<QLineEdit>("EmailField").setText(QString::fromStdString(options.email));
        click("AddButton");
        ASSERT_TRUE(test::runUntil([this] { return !dialog.guessing(); }));
        click("SignInButton");
        ASSERT_TRUE(test::runUntil([this] { return !desktop.urls.empty(); }));
        signInAt(authorization, desktop.urls.at(0).toString(QUrl::FullyEncoded).toStdString());
    }
};

TEST_F(AccountsDialogOnGlewlwydTest, AnAccountSignedInInTheBrowserAtARealProviderIsTestedWithItsToken)
{
    // `this->` is needed because the variable has the method's name and hides it from its own
    // initializer onwards.
    const test::GlewlwydOptions authorizationOptions = this->authorizationOptions();
    const test::GlewlwydServer authorization(authorizationOptions);
    test::DovecotServer imap(imapOptions(authorization));
    imap.addMessage("INBOX", "From: a@example.org\r\nSubject: one\r\n\r\nbody\r\n");
    addAndSignIn(authorization, imap);
    // The browser has come back by now; what is waited for is the exchange of its code for the
    // tokens at the token address.
    ASSERT_TRUE(test::runUntil([this] { return !dialog.signingIn(); }, std::chrono::seconds(60)));
    EXPECT_THAT(shownResult(), HasSubstr("Signed in"));
    // The message after << is evaluated just when the assertion fails, and then there is a box to
    // read.
    ASSERT_TRUE(boxes.empty()) << boxes[0].text.toStdString();

    // "Test" authenticates with the access token, and Dovecot takes it after asking Glewlwyd.
    testAndWait();
    EXPECT_THAT(shownResult(), HasSubstr("Mailbox \"INBOX\": 1 message")) << imap.log();
    EXPECT_TRUE(boxes.empty());

    // Saved, the account keeps its sign-in, and the tokens go to the secret service alone.
    click("SaveButton");
    ASSERT_EQ(store.accounts().size(), 1U);
    const mail::MailAccount saved = store.accounts().at(0);
    ASSERT_TRUE(saved.oauth.has_value());
    EXPECT_EQ(saved.oauth->clientId, authorizationOptions.clientId);
    EXPECT_EQ(saved.oauth->tokenUrl, authorization.tokenEndpoint());
    // The account remembers which provider file it came from by the id in that file.
    EXPECT_EQ(saved.providerId, "Glewlwyd");
    // A fresh AccountPasswords stands for the next run of the program: it must find the tokens in
    // the secret service, with no help from the dialog's object.
    mail::AccountPasswords laterRun;
    const std::optional<signin::Tokens> kept = laterRun.tokens(saved.id);
    ASSERT_TRUE(kept.has_value());
    // An empty token would be found in any text, so the searches below make sense just for one
    // that is not empty.
    ASSERT_FALSE(kept->accessToken.empty());
    // The two folders hold the settings file and the user's provider files; the access token must
    // be in neither.
    EXPECT_EQ(test::filesHolding(folder.path(), kept->accessToken.view()), std::vector<std::string>{});
    EXPECT_EQ(test::filesHolding(dataHome.path(), kept->accessToken.view()), std::vector<std::string>{});
    EXPECT_FALSE(shownResult().find(std::string(kept->accessToken.view())) != std::string::npos);

    // Opened again, the stored account shows its sign-in and tests with the kept token.
    dialog.hide();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(control<QComboBox>("SignInField").currentData().toInt(), static_cast<int>(imap::Authentication::XOAuth2));
    EXPECT_FALSE(control<QLineEdit>("PasswordField").isVisible());
    EXPECT_EQ(control<QLineEdit>("ClientIdField").text().toStdString(), authorizationOptions.clientId);
    // No browser page is opened and no one signs in again: the token kept at "Save" is enough.
    testAndWait();
    EXPECT_THAT(shownResult(), HasSubstr("Mailbox \"INBOX\": 1 message")) << imap.log();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(choiceQuestions.empty());
}

// Tokens are bound to the server and user they were issued for. When the user name is changed
// after the sign-in, the form must act as if no one had signed in, both for "Test" and for "Save".
TEST_F(AccountsDialogOnGlewlwydTest, TokensGoOnlyToTheServerAndUserTheSignInWasFor)
{
    const test::GlewlwydServer authorization(authorizationOptions());
    test::DovecotServer imap(imapOptions(authorization));
    addAndSignIn(authorization, imap);
    ASSERT_TRUE(test::runUntil([this] { return !dialog.signingIn(); }, std::chrono::seconds(60)));
    ASSERT_THAT(shownResult(), HasSubstr("Signed in"));

    // Another user typed in after the sign-in: its token is not theirs to use.
    control<QLineEdit>("UserField").setText(QStringLiteral("someone.else@example.org"));
    click("TestButton");
    EXPECT_FALSE(dialog.testing());
    EXPECT_THAT(shownProblem(), HasSubstr("Sign in first"));
    // Nor is it kept with the account saved so.
    click("SaveButton");
    // The account itself is saved; it merely comes without tokens, so its user has to sign in
    // first.
    ASSERT_EQ(store.accounts().size(), 1U);
    const std::string id = store.accounts().at(0).id;
    EXPECT_FALSE(mail::AccountPasswords().tokens(id).has_value());
    EXPECT_EQ(store.tokensFor(id), std::nullopt);
}

TEST_F(AccountsDialogOnGlewlwydTest, AnAccessTokenAboutToExpireIsRenewedBeforeTestAndTheNewTokensAreKept)
{
    // A token good for 30 seconds is within the renewal's margin at once.
    test::GlewlwydOptions authorizationOptions = this->authorizationOptions();
    authorizationOptions.accessTokenSeconds = 30;
    const test::GlewlwydServer authorization(authorizationOptions);
    test::DovecotServer imap(imapOptions(authorization));
    addAndSignIn(authorization, imap);
    ASSERT_TRUE(test::runUntil([this] { return !dialog.signingIn(); }, std::chrono::seconds(60)));
    // Saving first puts the tokens into the secret service, so the pair from before the renewal
    // can be read there and compared with the pair after it.
    click("SaveButton");
    ASSERT_EQ(store.accounts().size(), 1U);
    const std::string id = store.accounts().at(0).id;
    const std::optional<signin::Tokens> before = mail::AccountPasswords().tokens(id);
    ASSERT_TRUE(before.has_value());

    // Makes sure of the test's own premise: if 30 seconds were no longer within the margin, "Test"
    // would use the old token and the renewal would go untested. On failure the seconds left are
    // printed.
    EXPECT_TRUE(signin::needsRenewal(*before, std::chrono::system_clock::now()))
        << std::chrono::duration_cast<std::chrono::seconds>(before->expiry - std::chrono::system_clock::now()).count();
    testAndWait();
    EXPECT_THAT(shownResult(), HasSubstr("Mailbox \"INBOX\": 0 messages")) << shownResult() << imap.log();
    EXPECT_TRUE(boxes.empty()) << boxes.at(0).text.toStdString();
    // Renewed, and kept: Glewlwyd takes each refresh token once and gave a new one.
    const std::optional<signin::Tokens> after = mail::AccountPasswords().tokens(id);
    ASSERT_TRUE(after.has_value());
    // Both tokens must be new in the secret service. Keeping the used refresh token would make the
    // next renewal fail, as the server takes it once.
    EXPECT_NE(after->accessToken, before->accessToken);
    EXPECT_NE(after->refreshToken, before->refreshToken);
}

// A stored account signs in through its checks, so that they take it up again at once.
TEST_F(AccountsDialogOnGlewlwydTest, AStoredAccountSignsInThroughItsChecksAndMayGiveUp)
{
    const test::GlewlwydOptions authorizationOptions = this->authorizationOptions();
    const test::GlewlwydServer authorization(authorizationOptions);
    test::DovecotServer imap(imapOptions(authorization));
    test::TempFolder checksFolder;
    test::RecordingAccountHost host(checksFolder);
    mail::AccountStore checkedStore(host.settings());
    // The id is left empty, as the store gives one when the account is added. The sign-in settings
    // are filled in by hand from the running server, so this test needs neither "Add" nor a
    // provider file.
    mail::MailAccount account{{}, {Security::Plain, authorizationOptions.email, "127.0.0.1", imap.port(), "INBOX"}, {}};
    signin::OAuthSettings oauth;
    oauth.authorizationUrl = authorization.authorizationEndpoint();
    oauth.tokenUrl = authorization.tokenEndpoint();
    oauth.scopes = {"openid", "mail"};
    oauth.clientId = authorizationOptions.clientId;
    oauth.redirectUri = authorizationOptions.redirectUri;
    account.oauth = oauth;
    const std::string id = checkedStore.add(account).id;
    mail::AccountChecks checks(host, host, passwords, 200);
    // Given the checks, the dialog leaves the sign-in of a stored account to them. That is why the
    // browser's address turns up at `host` and not at the fixture's `desktop`.
    AccountsDialog stateDialog(checkedStore, passwords, desktop, {}, &checks);
    stateDialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stateDialog));
    const auto clickIn = [&](const char* name) { quellix::test::click(stateDialog, name); };

    // Given up: the checks' wait ends.
    clickIn("SignInButton");
    ASSERT_TRUE(test::runUntil([&] { return host.signInAddresses.size() == 1; }));
    EXPECT_TRUE(stateDialog.signingIn());
    // The second click gives up. The dialog must be free at once, and after the events have run
    // there must be no tokens kept for the account.
    clickIn("SignInButton");
    EXPECT_FALSE(stateDialog.signingIn());
    test::runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(passwords.tokens(id), std::nullopt);

    // Signed in: the checks keep the tokens, and "Test" connects with them.
    clickIn("SignInButton");
    // The count includes the sign-in given up above, so the second address is the new one; the
    // first belongs to a wait that has ended.
    ASSERT_TRUE(test::runUntil([&] { return host.signInAddresses.size() == 2; }));
    signInAt(authorization, host.signInAddresses.back());
    ASSERT_TRUE(test::runUntil([&] { return !stateDialog.signingIn(); }, std::chrono::seconds(60)));
    EXPECT_THAT(quellix::test::child<QLabel>(stateDialog, "ResultLabel").text().toStdString(), HasSubstr("Signed in"));
    // The checks and the dialog share `passwords`, so the tokens the checks keep are the ones
    // "Test" uses next.
    EXPECT_NE(passwords.tokens(id), std::nullopt);
    clickIn("TestButton");
    ASSERT_TRUE(test::runUntil([&] { return !stateDialog.testing(); }, std::chrono::seconds(60)));
    EXPECT_THAT(quellix::test::child<QLabel>(stateDialog, "ResultLabel").text().toStdString(),
                HasSubstr("Mailbox \"INBOX\": 0 messages"))
        << imap.log();
    stateDialog.hide();
    // This account is not in the fixture's `store`, so its tokens have to be removed here, or a
    // later test with the same id would find them.
    passwords.forget(id);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace quellix::ui
