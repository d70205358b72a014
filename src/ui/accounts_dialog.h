// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/account_checks.h"
#include "mail/account_passwords.h"
#include "mail/account_state.h"
#include "mail/account_store.h"
#include "mail/account_test_run.h"
#include "platform/json_data_file.h"
#include "signin/account_guess.h"
#include "signin/oauth_error.h"
#include "signin/provider.h"
#include "signin/sign_in_flow.h"
#include "signin/tokens.h"
#include "ui/background_calls.h"
#include "ui/program_dialog.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;

namespace quellix {
class DesktopServices;
}

namespace quellix::ui {

// Where "Add" looks an e-mail address up (signin::guessAccount): the provider files of
// `providerFolders` (as dataFolders() names them), read anew at each "Add" so that an edited
// file counts, then the domain's autoconfiguration documents, fetched by `fetch` on a thread
// of the dialog's: it must be bounded by limits of its own and must not throw.
struct AccountLookup {
    std::vector<std::string> providerFolders;
    signin::DocumentFetch fetch;
};

// Options › "Mail accounts…": the IMAP accounts Quellix checks besides the webmail. The
// list on top holds the stored accounts (with none, a line in its place says how to begin),
// and under it what the checks did with the chosen one in this run (last check, judged and
// moved, failing since when and why, or that it needs signing in again); below, a form edits the chosen one, or a new
// one after "Add", which starts from the e-mail address typed beside it: the lookup fills the form in from the
// address's provider or domain, on a thread (the window goes on answering; another "Add", another account or closing
// drops it), says where it came from, and leaves every field to change; a provider file that cannot be read is named
// once a run. A form with changes that are not saved is not dropped silently: choosing another account, "Add" and
// closing the dialog ask first whether to save them, drop them or stay.
//
// "Save" keeps the form (the password, when one was typed, in AccountPasswords; the rest in
// the AccountStore); "Remove" drops the chosen account, its progress and its password;
// "Test" connects with what the form holds, on a thread of its own, and shows what
// ImapSession::describe() found; closing the dialog meanwhile breaks the connection off. An
// account of a provider that signs in with OAuth 2.0 shows "Sign in…" and its client id
// instead of the password: "Sign in…" opens the provider's page in the desktop's browser
// (through DesktopServices) and waits, on a thread, for the sign-in to come back; pressed
// again, or the dialog closed, it gives up; "Test" then authenticates with the access token.
//
// An address that may not be used (plain security to a host that is not this computer, an
// empty field) is refused with its reason under the form. A certificate the system does not
// trust is offered to the user by its fingerprint; accepting keeps the fingerprint with the
// account and tests again. Failures are shown in a box with the session's message.
class AccountsDialog : public ProgramDialog {
    Q_OBJECT

public:
    // `checks`: whose threads test the stored accounts (see mail::AccountTestRun), and what
    // tells each stored account's state.
    AccountsDialog(mail::AccountStore& store, mail::AccountPasswords& passwords, DesktopServices& desktop,
                   AccountLookup lookup, mail::AccountChecks* checks = nullptr, QWidget* parent = nullptr);

    // True while "Test" connects, or renews the sign-in it connects with.
    bool testing() const { return testRun_.running() || renewing_; }
    // True while the form waits for the guess of the address typed for "Add".
    bool guessing() const { return guessing_; }
    // True while "Sign in…" waits for the browser and the provider.
    bool signingIn() const { return signInCancel_ != nullptr || signingInStored_; }

    void done(int result) override;
    // The close box, Escape and "Close": asks first when the form has changes not saved.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What the user may change in the form, as it shows it; the password only as typed or not.
    struct FormFields {
        int security = 0;
        QString host;
        int port = 0;
        QString user;
        QString mailbox;
        bool passwordTyped = false;
        int signIn = 0;
        QString clientId;
        QString clientSecret;
        bool signedIn = false;

        friend bool operator==(const FormFields&, const FormFields&) = default;
    };

    // The account the form shows: a stored one, or one not stored yet (empty id).
    void showAccounts(const std::string& chosenId);
    void loadForm(const mail::MailAccount& account);
    void startNewAccount();
    // "Add": a new account for the address typed beside it.
    void addAccount();
    void guessEnded(const signin::AccountGuessing& guessing, const signin::ProviderCatalog& providers);
    // Names the provider files that cannot be read, each once a run.
    void tellProviderProblems(const std::vector<DataFileProblem>& problems);
    void dropGuess();
    // How the form signs in: the choices it offers, and the controls of the one chosen.
    void showSignInChoices(imap::Authentication chosen);
    void signInChosen();
    bool signsInWithOAuth() const;
    // "Sign in…", and the same button again while it waits: gives up.
    void signInPressed();
    struct SignInOutcome {
        std::optional<signin::Tokens> tokens;
        std::optional<signin::OAuthError::Kind> failure;
        std::string message;
    };
    // `tokensFor`: mail::signInFor() of the form's account when the sign-in began.
    void signInEnded(SignInOutcome outcome, const std::string& tokensFor);
    void showSignInWait(std::chrono::seconds wait);
    // The checks' sign-in of the stored account the form shows ended.
    void storedSignInEnded(const std::string& accountId, bool signedIn);
    void cancelSignIn();
    FormFields shownFields();
    // The chosen account's checks in this run: last check, judged and moved, failing since
    // when and why; nothing for a new account.
    void showState();
    static QString stateText(const mail::AccountState& state);
    // True when the form may be left: it has no changes, or the user saved them (and they
    // could be saved) or chose to drop them.
    bool formMayBeLeft();
    // The account chosen in the list, once the form let go of the one it showed.
    void accountChosen(QListWidgetItem* item, QListWidgetItem* previous);
    // The form's account; none, after its reason is shown under the form, when its address
    // may not be used.
    std::optional<mail::MailAccount> formAccount();
    // Why the address may not be used, for the user; empty when it may.
    static QString addressProblem(const imap::AccountAddress& address);
    void securityChosen();
    void save();
    // Keeps the form's account and its password; the id it is stored under, none when it
    // could not be kept (the reason shown).
    std::optional<std::string> saveForm();
    // Keeps the password with the account; tells the user, once a run, when it can only
    // stay in memory.
    void keepPassword(const std::string& accountId, const text::SecretText& password);
    // Keeps the tokens with the account, and what they were given for (mail::signInFor()).
    void keepTokens(const std::string& accountId, const signin::Tokens& tokens, const std::string& tokensFor);
    void removeChosen();
    void test();
    void startTest(imap::SessionOptions options, const std::string& accountId);
    // An access token about to expire is renewed first, and the new tokens kept.
    void renewThenTest(const mail::MailAccount& account, const text::SecretText& refreshToken);
    void testEnded(const mail::AccountTestOutcome& outcome);
    void setBusy(bool busy);

    mail::AccountStore& store_;
    mail::AccountPasswords& passwords_;
    DesktopServices& desktop_;
    AccountLookup lookup_;
    // The provider files named as damaged so far, by path and reason.
    std::set<std::pair<std::string, std::string>> toldProviderProblems_;
    mail::AccountChecks* checks_;
    mail::AccountTestRun testRun_;
    BackgroundCalls guessCalls_;
    BackgroundCalls signInCalls_;
    BackgroundCalls renewCalls_;
    bool renewing_ = false;
    bool guessing_ = false;
    // Set while "Sign in…" waits.
    std::shared_ptr<signin::SignInCancel> signInCancel_;
    // Set while the checks sign the stored account in for "Sign in…".
    bool signingInStored_ = false;
    // How the form's account signs in with OAuth 2.0; none for a password account.
    std::optional<signin::OAuthSettings> formOAuth_;
    // The provider the form's account was made from; empty when none.
    std::string formProviderId_;
    // What the last "Sign in…" of the form gave.
    std::optional<signin::Tokens> formTokens_;
    // What formTokens_ were given for (mail::signInFor()): they are sent nowhere else.
    std::string formTokensFor_;
    // The id of the account the form edits; empty for a new one.
    std::string formId_;
    // The fingerprint the user accepted for the host and port in the form; a change of
    // either drops it.
    std::string formFingerprint_;
    imap::Security formSecurity_ = imap::Security::Tls;
    // A password the prompt gave for "Test", kept for the account once it logged in.
    std::optional<text::SecretText> promptedPassword_;
    bool toldPasswordsStayInMemory_ = false;
    // The form as it was loaded: what "changes not saved" are measured against.
    FormFields loadedFields_;

    QLabel* accountsLabel_ = nullptr;
    QListWidget* accountList_ = nullptr;
    QLabel* emptyListLabel_ = nullptr;
    QLabel* stateLabel_ = nullptr;
    QLabel* emailLabel_ = nullptr;
    QLineEdit* emailField_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QLabel* guessLabel_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QLabel* securityLabel_ = nullptr;
    QComboBox* securityField_ = nullptr;
    QLabel* hostLabel_ = nullptr;
    QLineEdit* hostField_ = nullptr;
    QLabel* portLabel_ = nullptr;
    QSpinBox* portField_ = nullptr;
    QLabel* userLabel_ = nullptr;
    QLineEdit* userField_ = nullptr;
    QLabel* signInLabel_ = nullptr;
    QComboBox* signInField_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QLineEdit* passwordField_ = nullptr;
    QPushButton* signInButton_ = nullptr;
    QLabel* clientIdLabel_ = nullptr;
    QLineEdit* clientIdField_ = nullptr;
    QLabel* clientSecretLabel_ = nullptr;
    QLineEdit* clientSecretField_ = nullptr;
    QLabel* clientIdNote_ = nullptr;
    QLabel* mailboxLabel_ = nullptr;
    QLineEdit* mailboxField_ = nullptr;
    QLabel* problemLabel_ = nullptr;
    QLabel* resultLabel_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

} // namespace quellix::ui
