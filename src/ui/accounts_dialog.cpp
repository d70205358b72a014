// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/accounts_dialog.h"

#include "mail/qt_secret_text.h"
#include "mail/session_options.h"
#include "platform/desktop_services.h"
#include "platform/io_error.h"
#include "signin/token_requests.h"
#include "ui/account_password_prompt.h"
#include "ui/account_trouble_view.h"
#include "ui/certificate_acceptance.h"
#include "ui/mailbox_description_text.h"
#include "ui/message_boxes.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>
#include <exception>
#include <initializer_list>
#include <utility>

namespace quellix::ui {
namespace {

// The names the dialog and its controls are known by.
constexpr char kDialogName[] = "MailAccountsDialog";
constexpr char kAccountsLabelName[] = "AccountsLabel";
constexpr char kAccountListName[] = "AccountList";
constexpr char kEmptyListLabelName[] = "EmptyListLabel";
constexpr char kEmailLabelName[] = "EmailLabel";
constexpr char kEmailFieldName[] = "EmailField";
constexpr char kGuessLabelName[] = "GuessLabel";
constexpr char kStateLabelName[] = "AccountStateLabel";
constexpr char kSignInLabelName[] = "SignInLabel";
constexpr char kSignInFieldName[] = "SignInField";
constexpr char kSignInButtonName[] = "SignInButton";
constexpr char kClientIdLabelName[] = "ClientIdLabel";
constexpr char kClientIdFieldName[] = "ClientIdField";
constexpr char kClientIdNoteName[] = "ClientIdNote";
constexpr char kClientSecretLabelName[] = "ClientSecretLabel";
constexpr char kClientSecretFieldName[] = "ClientSecretField";
constexpr char kAddButtonName[] = "AddButton";
constexpr char kRemoveButtonName[] = "RemoveButton";
constexpr char kSecurityLabelName[] = "SecurityLabel";
constexpr char kSecurityFieldName[] = "SecurityField";
constexpr char kHostLabelName[] = "HostLabel";
constexpr char kHostFieldName[] = "HostField";
constexpr char kPortLabelName[] = "PortLabel";
constexpr char kPortFieldName[] = "PortField";
constexpr char kUserLabelName[] = "UserLabel";
constexpr char kUserFieldName[] = "UserField";
constexpr char kPasswordLabelName[] = "PasswordLabel";
constexpr char kPasswordFieldName[] = "PasswordField";
constexpr char kMailboxLabelName[] = "MailboxLabel";
constexpr char kMailboxFieldName[] = "MailboxField";
constexpr char kProblemLabelName[] = "ProblemLabel";
constexpr char kResultLabelName[] = "ResultLabel";
constexpr char kTestButtonName[] = "TestButton";
constexpr char kSaveButtonName[] = "SaveButton";
constexpr char kCloseButtonName[] = "CloseButton";

// Each list item carries its account's id under this role: showAccounts() writes it and
// accountChosen() reads it back, so an account is found by id and not by its row or shown text.
constexpr int kAccountIdRole = Qt::UserRole;

// Looks the account up in the store's present list, so edits in the form play no part. No result
// means that the id belongs to a form not saved yet or to an account removed meanwhile, and
// callers have to handle both.
std::optional<mail::MailAccount> storedAccount(const mail::AccountStore& store, const std::string& id)
{
    for (mail::MailAccount& account : store.accounts()) {
        if (account.id == id)
            return std::move(account);
    }
    return std::nullopt;
}

} // namespace

// Builds the controls, lays them out and connects them, but loads no account: that waits for
// showEvent(), which calls showAccounts(). `checks` may be null; then no account state is shown,
// and a browser sign-in runs in the dialog itself.
AccountsDialog::AccountsDialog(mail::AccountStore& store, mail::AccountPasswords& passwords, DesktopServices& desktop,
                               AccountLookup lookup, mail::AccountChecks* checks, QWidget* parent)
    : ProgramDialog(QString::fromLatin1(kDialogName), tr("Mail accounts"), QSize(460, 360), parent), store_(store),
      passwords_(passwords), desktop_(desktop), lookup_(std::move(lookup)), checks_(checks), testRun_(checks)
{
    // Made in the order Tab walks them.
    accountsLabel_ = named(new QLabel(tr("Accounts:"), this), kAccountsLabelName);
    accountList_ = named(new QListWidget(this), kAccountListName);
    pairLabel(accountsLabel_, accountList_);
    emptyListLabel_ = wrappedLabel(tr("No mail account yet. To add one, type its e-mail address below and press "
                                      "\"Add\"."),
                                   kEmptyListLabelName, this);
    emptyListLabel_->setAlignment(Qt::AlignCenter);
    removeButton_ = named(new QPushButton(tr("Remove"), this), kRemoveButtonName);
    stateLabel_ = wrappedLabel(QString(), kStateLabelName, this);
    emailLabel_ = named(new QLabel(tr("E-mail address:"), this), kEmailLabelName);
    emailField_ = named(new QLineEdit(this), kEmailFieldName);
    emailField_->setPlaceholderText(tr("you@example.org"));
    pairLabel(emailLabel_, emailField_);
    addButton_ = named(new QPushButton(tr("Add"), this), kAddButtonName);
    guessLabel_ = wrappedLabel(QString(), kGuessLabelName, this);

    securityLabel_ = named(new QLabel(tr("Security:"), this), kSecurityLabelName);
    securityField_ = named(new QComboBox(this), kSecurityFieldName);
    // Each entry carries its imap::Security value as data. The form is set and read through that
    // value, so the order and the translated texts of the entries do not matter to the other
    // methods.
    securityField_->addItem(tr("TLS"), static_cast<int>(imap::Security::Tls));
    securityField_->addItem(tr("STARTTLS"), static_cast<int>(imap::Security::StartTls));
    securityField_->addItem(tr("None (this computer only)"), static_cast<int>(imap::Security::Plain));
    pairLabel(securityLabel_, securityField_);
    hostLabel_ = named(new QLabel(tr("Server:"), this), kHostLabelName);
    hostField_ = named(new QLineEdit(this), kHostFieldName);
    pairLabel(hostLabel_, hostField_);
    portLabel_ = named(new QLabel(tr("Port:"), this), kPortLabelName);
    portField_ = named(new QSpinBox(this), kPortFieldName);
    // The range keeps port 0 out and lets formAccount() narrow the value to std::uint16_t without
    // loss, since 65535 is the largest number that type holds.
    portField_->setRange(1, 65535);
    pairLabel(portLabel_, portField_);
    userLabel_ = named(new QLabel(tr("User:"), this), kUserLabelName);
    userField_ = named(new QLineEdit(this), kUserFieldName);
    pairLabel(userLabel_, userField_);
    signInLabel_ = named(new QLabel(tr("Sign-in:"), this), kSignInLabelName);
    signInField_ = named(new QComboBox(this), kSignInFieldName);
    pairLabel(signInLabel_, signInField_);
    passwordLabel_ = named(new QLabel(tr("Password:"), this), kPasswordLabelName);
    passwordField_ = named(new QLineEdit(this), kPasswordFieldName);
    passwordField_->setEchoMode(QLineEdit::Password);
    // An empty field does not clear a password: saveForm() stores one only when something was
    // typed or prompted for, and test() goes on to the prompted password, then the kept one, and
    // asks last.
    passwordField_->setPlaceholderText(tr("Empty: as kept, or asked for"));
    pairLabel(passwordLabel_, passwordField_);
    // One button with two jobs: signInPressed() starts a sign-in or cancels the one under way.
    // showSignInWait() changes the text to match, so whatever ends a sign-in has to put this text
    // back.
    signInButton_ = named(new QPushButton(tr("Sign in…"), this), kSignInButtonName);
    clientIdLabel_ = named(new QLabel(tr("Client id:"), this), kClientIdLabelName);
    clientIdField_ = named(new QLineEdit(this), kClientIdFieldName);
    pairLabel(clientIdLabel_, clientIdField_);
    // What Google hands a desktop app besides its id, and wants back with each token request;
    // no secret, since every copy of the program holds it.
    clientSecretLabel_ = named(new QLabel(tr("Client secret:"), this), kClientSecretLabelName);
    clientSecretField_ = named(new QLineEdit(this), kClientSecretFieldName);
    clientSecretField_->setPlaceholderText(tr("Only where the provider gives one with the id (Google does)"));
    pairLabel(clientSecretLabel_, clientSecretField_);
    clientIdNote_ = wrappedLabel(tr("The provider signs you in for a program it knows by its client id. Unless "
                                    "this Quellix was built with one, register it with the provider as a "
                                    "desktop app (a public client whose redirect goes to http://127.0.0.1) "
                                    "and enter the id it gives here, with the client secret where it gives "
                                    "one too."),
                                 kClientIdNoteName, this);
    mailboxLabel_ = named(new QLabel(tr("Mailbox:"), this), kMailboxLabelName);
    mailboxField_ = named(new QLineEdit(this), kMailboxFieldName);
    pairLabel(mailboxLabel_, mailboxField_);
    problemLabel_ = wrappedLabel(QString(), kProblemLabelName, this);
    resultLabel_ = wrappedLabel(QString(), kResultLabelName, this);
    resultLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    testButton_ = named(new QPushButton(tr("Test"), this), kTestButtonName);
    saveButton_ = named(new QPushButton(tr("Save"), this), kSaveButtonName);
    closeButton_ = named(new QPushButton(tr("Close"), this), kCloseButtonName);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field would
    // press one of them. Enter in the e-mail field already runs addAccount(), and no second button
    // may react to the same key.
    for (QPushButton* button : {addButton_, removeButton_, signInButton_, testButton_, saveButton_, closeButton_})
        button->setAutoDefault(false);

    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(removeButton_);
    listButtons->addStretch();
    auto* listRow = new QHBoxLayout;
    // One of the two is shown: the list, or with no account the line in its place.
    listRow->addWidget(accountList_, 1);
    listRow->addWidget(emptyListLabel_, 1);
    listRow->addLayout(listButtons);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(emailLabel_);
    addRow->addWidget(emailField_, 1);
    addRow->addWidget(addButton_);
    auto* form = new QGridLayout;
    form->addWidget(securityLabel_, 0, 0);
    form->addWidget(securityField_, 0, 1, 1, 3);
    form->addWidget(hostLabel_, 1, 0);
    form->addWidget(hostField_, 1, 1);
    form->addWidget(portLabel_, 1, 2);
    form->addWidget(portField_, 1, 3);
    form->addWidget(userLabel_, 2, 0);
    form->addWidget(userField_, 2, 1, 1, 3);
    form->addWidget(signInLabel_, 3, 0);
    form->addWidget(signInField_, 3, 1, 1, 3);
    // A password account shows the password; an OAuth one "Sign in…" and its client id.
    form->addWidget(passwordLabel_, 4, 0);
    form->addWidget(passwordField_, 4, 1, 1, 3);
    // Shares row 4, column 1 with the password field. This works because signInChosen() shows one
    // of the two and hides the other.
    form->addWidget(signInButton_, 4, 1);
    form->addWidget(clientIdLabel_, 5, 0);
    form->addWidget(clientIdField_, 5, 1, 1, 3);
    form->addWidget(clientSecretLabel_, 6, 0);
    form->addWidget(clientSecretField_, 6, 1, 1, 3);
    form->addWidget(clientIdNote_, 7, 1, 1, 3);
    form->addWidget(mailboxLabel_, 8, 0);
    form->addWidget(mailboxField_, 8, 1, 1, 3);
    form->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(testButton_);
    buttons->addWidget(saveButton_);
    buttons->addStretch();
    buttons->addWidget(closeButton_);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(9, 9, 9, 9);
    content->addWidget(accountsLabel_);
    content->addLayout(listRow, 1);
    content->addWidget(stateLabel_);
    content->addLayout(addRow);
    content->addWidget(guessLabel_);
    content->addLayout(form);
    content->addWidget(problemLabel_);
    content->addWidget(resultLabel_);
    content->addLayout(buttons);
    setContent(content);

    // This signal also comes when code changes the current item. Methods that refill the list or
    // move its selection therefore block the list's signals, or accountChosen() would run in the
    // middle of their work.
    connect(accountList_, &QListWidget::currentItemChanged, this, &AccountsDialog::accountChosen);
    connect(addButton_, &QPushButton::clicked, this, &AccountsDialog::addAccount);
    connect(emailField_, &QLineEdit::returnPressed, this, &AccountsDialog::addAccount);
    connect(removeButton_, &QPushButton::clicked, this, &AccountsDialog::removeChosen);
    connect(securityField_, &QComboBox::currentIndexChanged, this, &AccountsDialog::securityChosen);
    connect(signInField_, &QComboBox::currentIndexChanged, this, &AccountsDialog::signInChosen);
    connect(signInButton_, &QPushButton::clicked, this, &AccountsDialog::signInPressed);
    // A fingerprint was accepted for one server: another host or port has to show its own.
    connect(hostField_, &QLineEdit::textChanged, this, [this] { formFingerprint_.clear(); });
    // Also runs when code changes the port, as securityChosen() and guessEnded() do. loadForm()
    // blocks it and sets the account's own fingerprint afterwards.
    connect(portField_, &QSpinBox::valueChanged, this, [this] { formFingerprint_.clear(); });
    connect(testButton_, &QPushButton::clicked, this, &AccountsDialog::test);
    connect(saveButton_, &QPushButton::clicked, this, &AccountsDialog::save);
    connect(closeButton_, &QPushButton::clicked, this, &AccountsDialog::reject);
    connect(&testRun_, &mail::AccountTestRun::finished, this, &AccountsDialog::testEnded);
    if (checks_ != nullptr) {
        connect(checks_, &mail::AccountChecks::stateChanged, this, [this](const std::string& accountId) {
            if (accountId == formId_)
                showState();
        });
        connect(checks_, &mail::AccountChecks::signInEnded, this, &AccountsDialog::storedSignInEnded);
    }
}

// Remakes the list from the store, selects the account with `chosenId`, or the first one when none
// has that id, and loads it into the form. Edits in the form are lost, so a caller that may meet
// unsaved ones asks formMayBeLeft() first. With an empty store the form is made ready for a new
// account instead.
void AccountsDialog::showAccounts(const std::string& chosenId)
{
    // Stays in force until the method returns. Clearing the list or choosing an item would
    // otherwise call accountChosen(), which asks about the form and calls this method again.
    const QSignalBlocker quiet(accountList_);
    accountList_->clear();
    QListWidgetItem* chosen = nullptr;
    std::optional<mail::MailAccount> chosenAccount;
    for (const mail::MailAccount& account : store_.accounts()) {
        const imap::AccountAddress& address = account.address;
        auto* item = new QListWidgetItem(tr("%1 on %2, %3")
                                             .arg(QString::fromStdString(address.user),
                                                  QString::fromStdString(address.host),
                                                  QString::fromStdString(address.mailbox)),
                                         accountList_);
        item->setData(kAccountIdRole, QString::fromStdString(account.id));
        // The first account is taken as a fallback and a later match replaces it. With accounts a,
        // b and c and "b" asked for, a is taken, then b, and c changes nothing; with an empty id a
        // remains.
        if (chosen == nullptr || account.id == chosenId) {
            chosen = item;
            chosenAccount = account;
        }
    }
    accountList_->setVisible(chosenAccount.has_value());
    emptyListLabel_->setVisible(!chosenAccount);
    if (!chosenAccount) {
        startNewAccount();
        return;
    }
    accountList_->setCurrentItem(chosen);
    // The list's signals are still blocked, so choosing the item did not load the form.
    loadForm(*chosenAccount);
}

// Puts an account into the form and makes it the state that later edits are compared with. A
// default-made account, whose id is empty, gives the form of a new account. The guess, sign-in,
// tokens, prompted password and accepted fingerprint of the form before are dropped or replaced,
// so none of them ends up with another account.
void AccountsDialog::loadForm(const mail::MailAccount& account)
{
    // What was under way for the form it showed is of no use to this one.
    dropGuess();
    // Has to run while formId_ still names the old account, because a sign-in that runs through
    // the checks is cancelled by that id.
    cancelSignIn();
    guessLabel_->clear();
    formOAuth_.reset();
    formTokens_.reset();
    formTokensFor_.clear();
    clientIdField_->clear();
    clientSecretField_->clear();
    // formOAuth_ is empty by now, so this leaves "Password" as the only choice. The browser's
    // choice comes back below when the account has OAuth settings.
    showSignInChoices(imap::Authentication::Password);
    {
        const QSignalBlocker quietHost(hostField_);
        const QSignalBlocker quietPort(portField_);
        // Without this, securityChosen() would run and could move the port, by comparing it with
        // the usual port of the previous account's security.
        const QSignalBlocker quietSecurity(securityField_);
        securityField_->setCurrentIndex(securityField_->findData(static_cast<int>(account.address.security)));
        hostField_->setText(QString::fromStdString(account.address.host));
        portField_->setValue(account.address.port);
        userField_->setText(QString::fromStdString(account.address.user));
        mailboxField_->setText(QString::fromStdString(account.address.mailbox));
        passwordField_->clear();
    }
    // Set before showState(), which looks up the state by this id.
    formId_ = account.id;
    showState();
    formProviderId_ = account.providerId;
    formOAuth_ = account.oauth;
    if (formOAuth_) {
        clientIdField_->setText(QString::fromStdString(formOAuth_->clientId));
        clientSecretField_->setText(QString::fromStdString(formOAuth_->clientSecret));
        showSignInChoices(formOAuth_->sasl);
    }
    formFingerprint_ = account.acceptedFingerprint;
    formSecurity_ = account.address.security;
    promptedPassword_.reset();
    problemLabel_->clear();
    resultLabel_->clear();
    // Taken last, when the fields hold the account's values. A field filled in after this would
    // count as an unsaved edit, and formMayBeLeft() would ask about it.
    loadedFields_ = shownFields();
}

// Refreshes the state line under the list from the checks. A form without an id has nothing the
// checks could report on, so the line is hidden and takes no room.
void AccountsDialog::showState()
{
    if (checks_ == nullptr || formId_.empty()) {
        stateLabel_->clear();
        stateLabel_->hide();
        return;
    }
    // An account the checks have not taken up yet has no state of its own.
    stateLabel_->setText(stateText(checks_->state(formId_).value_or(mail::AccountState{})));
    stateLabel_->show();
}

// Picks one sentence, the most pressing first: a needed sign-in, then a failure, then "not checked
// yet", then the counts of the last check. An account last checked at 8:50 and failing since 9:00
// therefore shows the failure and not the counts.
QString AccountsDialog::stateText(const mail::AccountState& state)
{
    const auto shown = [](std::chrono::system_clock::time_point when) {
        return QLocale().toString(QDateTime::fromSecsSinceEpoch(std::chrono::system_clock::to_time_t(when)),
                                  QLocale::ShortFormat);
    };
    if (state.needsSignIn)
        return tr("Needs signing in again: %1 Press \"Sign in…\".")
            .arg(withFullStop(QString::fromStdString(state.trouble.message)));
    if (state.failingSince)
        return tr("Failing since %1: %2")
            .arg(shown(*state.failingSince), withFullStop(QString::fromStdString(state.trouble.message)));
    if (!state.lastCheck)
        return tr("Not checked yet since Quellix started.");
    return tr("Last checked %1: %2 judged, %3 moved to the Trash.")
        .arg(shown(*state.lastCheck))
        .arg(state.judged)
        .arg(state.moved);
}

// Takes a snapshot of the form, which is compared as a whole with loadedFields_ to find edits. Of
// the password only its presence is noted: loadForm() empties the field, so text in it is an edit.
// Tokens count the same way, so that a new account's sign-in is not given up without a question.
AccountsDialog::FormFields AccountsDialog::shownFields()
{
    // Takes in what stands in the spin box as text but is not its value yet, such as a number
    // still being typed, so that value() agrees with what the user sees.
    portField_->interpretText();
    // The values reach FormFields by position, so their order here has to follow the order of its
    // members.
    return {securityField_->currentData().toInt(),
            hostField_->text(),
            portField_->value(),
            userField_->text(),
            mailboxField_->text(),
            !passwordField_->text().isEmpty(),
            signInField_->currentData().toInt(),
            clientIdField_->text(),
            clientSecretField_->text(),
            formTokens_.has_value()};
}

// Guards the ways out of the form: choosing another account, "Add" and closing. True means that
// the form was unchanged, saved or given up. "Discard" does not reset the form here; the caller
// has to reload it or close the dialog.
bool AccountsDialog::formMayBeLeft()
{
    if (shownFields() == loadedFields_)
        return true;
    const std::optional<mail::MailAccount> stored = storedAccount(store_, formId_);
    const QString question = stored ? tr("The mail account %1 has changes that are not saved. Save them?")
                                          .arg(AccountTroubleView::accountName(stored->address))
                                    : tr("The new mail account is not saved yet. Save it?");
    switch (askChoice(this, question, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save,
                      QMessageBox::Cancel)) {
    case QMessageBox::Save:
        // A save that fails, for a missing field or a store that cannot be written, counts as
        // staying, so the edits remain in the form and the reason is shown.
        return saveForm().has_value();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void AccountsDialog::accountChosen(QListWidgetItem* item, QListWidgetItem* previous)
{
    if (item == nullptr)
        return;
    // Copied now, because showAccounts() below clears the list and thereby deletes its items, this
    // one included.
    const std::string chosenId = item->data(kAccountIdRole).toString().toStdString();
    if (!formMayBeLeft()) {
        // The list goes back to the account the form still shows.
        const QSignalBlocker quiet(accountList_);
        // A new account has no item of its own, so for its form the list goes back to having
        // nothing selected.
        accountList_->setCurrentItem(formId_.empty() ? nullptr : previous);
        return;
    }
    // Saving may have added the form's account to the list, which is then made anew.
    showAccounts(chosenId);
}

// Starts a new account from the typed address. The form can be used at once, with the address as
// the user name, while a background call looks for the server; guessEnded() fills in the rest when
// that finds something. With no address typed, the user just gets a blank form.
void AccountsDialog::addAccount()
{
    if (!formMayBeLeft())
        return;
    // A saved form is on the list from now on.
    showAccounts(formId_);
    // Empties the form and drops an earlier guess, but leaves the e-mail field alone, which is why
    // the address can still be read after it.
    startNewAccount();
    const QString email = emailField_->text().trimmed();
    if (email.isEmpty())
        return;
    // Most servers know their users by the whole address.
    userField_->setText(email);
    // The prefilled user name becomes part of the untouched form. Without this line guessEnded()
    // would take it for an edit of the user's and fill in nothing, and leaving the form would ask
    // about saving.
    loadedFields_ = shownFields();
    // Read on the window's thread: a few small files.
    auto providers =
        std::make_shared<const signin::ProviderCatalog>(signin::loadProviderFolders(lookup_.providerFolders));
    tellProviderProblems(providers->problems);
    guessing_ = true;
    guessLabel_->setText(tr("Looking up the server of %1…").arg(email));
    // Both functions hold the provider catalog through a shared pointer, so it lives as long as
    // either needs it. The first one works on its own copies of the address and the fetch function
    // and does not touch the dialog; changes to the form belong in the second.
    guessCalls_.start(
        [providers, fetch = lookup_.fetch, address = email.toStdString()](const BackgroundCalls::ToWindow&) {
            try {
                return signin::guessAccount(address, *providers, fetch);
            } catch (const std::exception& error) {
                // A lookup that throws is handed on as a refusal without a guess, so guessEnded()
                // shows its text below the request to fill in the server by hand.
                return signin::AccountGuessing{std::nullopt, {error.what()}};
            }
        },
        [this, providers](const signin::AccountGuessing& guessing) { guessEnded(guessing, *providers); });
}

// Tells of damaged provider files without repeating itself, since the folders are read again at
// each "Add". emplace() reports whether an entry is new, and only new ones are listed. With three
// problems of which two were told before, the notice names one file; with nothing new no notice
// appears.
void AccountsDialog::tellProviderProblems(const std::vector<DataFileProblem>& problems)
{
    QString files;
    for (const DataFileProblem& problem : problems) {
        if (toldProviderProblems_.emplace(problem.path, problem.reason).second)
            files += QStringLiteral("\n") + QFile::decodeName(problem.path.c_str()) + QStringLiteral(": ") +
                     QString::fromStdString(problem.reason);
    }
    if (!files.isEmpty())
        showNotice(this, tr("Quellix left out these provider files, which it cannot read:%1").arg(files));
}

// Takes the result of the lookup. The form is still the one "Add" made, since loading another
// drops the guess. Without a guess the user is told what to fill in, followed by the reasons the
// lookup gave, one to a line.
void AccountsDialog::guessEnded(const signin::AccountGuessing& guessing, const signin::ProviderCatalog& providers)
{
    guessing_ = false;
    const QString email = emailField_->text().trimmed();
    const std::optional<signin::AccountGuess>& guess = guessing.guess;
    if (!guess) {
        QString text = tr("Quellix found nothing about the server of %1: fill in the server, port and security "
                          "your provider gives.")
                           .arg(email);
        for (const std::string& refusal : guessing.refusals)
            text += QStringLiteral("\n") + QString::fromStdString(refusal);
        guessLabel_->setText(text);
        return;
    }
    const QString source = QString::fromStdString(guess->source);
    // What the user typed meanwhile is theirs: the guess fills in only an untouched form.
    if (shownFields() != loadedFields_) {
        guessLabel_->setText(tr("Settings for %1 were found in %2, but the form was changed meanwhile and is "
                                "left as it is.")
                                 .arg(email, source));
        return;
    }
    const imap::AccountAddress& address = guess->address;
    {
        // securityChosen() must not run here, as it would adjust the port by the form's old
        // security. formSecurity_ is set by hand below instead, and the port comes from the guess.
        const QSignalBlocker quietSecurity(securityField_);
        securityField_->setCurrentIndex(securityField_->findData(static_cast<int>(address.security)));
    }
    formSecurity_ = address.security;
    hostField_->setText(QString::fromStdString(address.host));
    portField_->setValue(address.port);
    userField_->setText(QString::fromStdString(address.user));
    mailboxField_->setText(QString::fromStdString(address.mailbox));
    // Has to be set before showSignInChoices(), which offers the browser only when these settings
    // are present. After a guess without them "Password" stays the only choice, as loadForm() left
    // it.
    formOAuth_ = guess->oauth2;
    // The provider of the address, or the one whose server the domain's document named.
    const signin::Provider* provider = providers.forAddress(email.toStdString());
    if (provider == nullptr)
        provider = providers.forImapHost(address.host);
    // Empty when neither the address nor the server leads to a known provider. formAccount()
    // passes the id on only when OAuth is chosen.
    formProviderId_ = provider != nullptr ? provider->id : std::string();
    if (formOAuth_) {
        clientIdField_->setText(QString::fromStdString(formOAuth_->clientId));
        clientSecretField_->setText(QString::fromStdString(formOAuth_->clientSecret));
        showSignInChoices(formOAuth_->sasl);
    }
    guessLabel_->setText(tr("Filled in from %1; change whatever is not right.").arg(source));
    // The filled-in values are the new starting point, so leaving the form without touching them
    // asks nothing about saving.
    loadedFields_ = shownFields();
}

// guessEnded(), which otherwise clears the flag, does not run for a dropped call, so the flag is
// cleared here. With no guess under way this changes nothing.
void AccountsDialog::dropGuess()
{
    guessCalls_.dropAll();
    guessing_ = false;
}

// Remakes the choices to fit formOAuth_, so a caller has to set or reset that first, and then
// selects `chosen` if it is on offer.
void AccountsDialog::showSignInChoices(imap::Authentication chosen)
{
    {
        // Clearing and filling the box changes its index, which would run signInChosen() on a
        // half-made list. It is called once at the end instead.
        const QSignalBlocker quiet(signInField_);
        signInField_->clear();
        signInField_->addItem(tr("Password"), static_cast<int>(imap::Authentication::Password));
        // The browser's sign-in needs the provider's addresses, which only its preset has.
        if (formOAuth_) {
            signInField_->addItem(tr("In the browser (OAuth 2.0)"), static_cast<int>(formOAuth_->sasl));
        }
        // findData() gives -1 for a value that is not listed, and max() turns that into 0, the
        // password's entry. Asking for XOAuth2 while formOAuth_ is empty thus selects "Password".
        signInField_->setCurrentIndex(std::max(0, signInField_->findData(static_cast<int>(chosen))));
    }
    signInChosen();
}

// Whatever is not the password counts as OAuth. Such an entry is listed only when formOAuth_ is
// set, and formAccount() relies on that when it writes the client id into the settings.
bool AccountsDialog::signsInWithOAuth() const
{
    return static_cast<imap::Authentication>(signInField_->currentData().toInt()) != imap::Authentication::Password;
}

// Shows either the password's row or the controls of the browser sign-in. Hiding a field leaves
// its text alone, so a typed password is still there when the user switches back.
void AccountsDialog::signInChosen()
{
    const bool oauth = signsInWithOAuth();
    passwordLabel_->setVisible(!oauth);
    passwordField_->setVisible(!oauth);
    signInButton_->setVisible(oauth);
    for (QWidget* control : std::initializer_list<QWidget*>{clientIdLabel_, clientIdField_, clientSecretLabel_,
                                                            clientSecretField_, clientIdNote_})
        control->setVisible(oauth);
}

// Starts a browser sign-in, or cancels the one under way. A stored account with unchanged OAuth
// settings signs in through the checks, and storedSignInEnded() hears of the end; in other cases
// the dialog runs the sign-in itself and signInEnded() receives the tokens.
void AccountsDialog::signInPressed()
{
    if (signingIn()) {
        cancelSignIn();
        resultLabel_->setText(tr("Sign-in cancelled."));
        return;
    }
    if (!formOAuth_)
        return;
    signin::SignInRequest request;
    // The loaded settings with the form's client id and secret put over them. This is a copy;
    // formOAuth_ stays as it was loaded.
    request.settings = *formOAuth_;
    request.settings.clientId = clientIdField_->text().trimmed().toStdString();
    request.settings.clientSecret = clientSecretField_->text().trimmed().toStdString();
    if (request.settings.clientId.empty()) {
        problemLabel_->setText(tr("Fill in the client id the provider registered Quellix under."));
        return;
    }
    // The tokens go only where the sign-in was for: the form as it is now.
    const std::optional<mail::MailAccount> signingIn = formAccount();
    if (!signingIn)
        return;
    problemLabel_->clear();
    // A stored account signs in through its checks, which then take it up again at once; one
    // whose sign-in the form changed signs in as a new one does, and keeps it when saved.
    const std::optional<mail::MailAccount> stored = storedAccount(store_, formId_);
    // Tested from left to right, so signIn() is called only for a stored account whose settings
    // equal the form's. When it returns false, the dialog's own sign-in below takes over.
    if (checks_ != nullptr && stored && stored->oauth == request.settings && checks_->signIn(formId_)) {
        signingInStored_ = true;
        showSignInWait(request.wait);
        return;
    }
    request.loginHint = userField_->text().trimmed().toStdString();
    // Shared with the background call, whose copy keeps the object alive after cancelSignIn() has
    // let go of the dialog's.
    signInCancel_ = std::make_shared<signin::SignInCancel>();
    showSignInWait(request.wait);
    // What the tokens will be for is worked out now, from the form as it was when the button was
    // pressed, so edits during the wait do not change it. saveForm() and test() use these tokens
    // only while that mark matches the account in the form.
    signInCalls_.start(
        [this, request = std::move(request), cancel = signInCancel_](const BackgroundCalls::ToWindow& toWindow) {
            SignInOutcome outcome;
            try {
                // The browser is the desktop's, started from the window's thread.
                outcome.tokens = signin::signIn(
                    request,
                    [this, &toWindow](const std::string& address) {
                        toWindow([this, address] {
                            desktop_.openUrl(QUrl::fromEncoded(QByteArray::fromStdString(address), QUrl::StrictMode));
                        });
                    },
                    *cancel);
            } catch (const signin::OAuthError& error) {
                outcome.failure = error.kind();
                outcome.message = error.what();
            } catch (const std::exception& error) {
                // Other exceptions are given a kind that is not Cancelled, so that signInEnded()
                // shows their message in an error box.
                outcome.failure = signin::OAuthError::Kind::BadAnswer;
                outcome.message = error.what();
            }
            return outcome;
        },
        [this, tokensFor = mail::signInFor(*signingIn)](SignInOutcome outcome) {
            signInEnded(std::move(outcome), tokensFor);
        });
}

void AccountsDialog::showSignInWait(std::chrono::seconds wait)
{
    signInButton_->setText(tr("Cancel sign-in"));
    // The cast drops a started minute: a wait of 300 seconds and one of 330 both show as 5.
    resultLabel_->setText(tr("Waiting for you to sign in in your browser; Quellix waits up to %1 minutes…")
                              .arg(std::chrono::duration_cast<std::chrono::minutes>(wait).count()));
}

// Ends a sign-in that ran through the checks. Reports are ignored unless this form started one and
// still shows that account. The form receives no tokens here; test() looks for them in passwords_.
void AccountsDialog::storedSignInEnded(const std::string& accountId, bool signedIn)
{
    if (!signingInStored_ || accountId != formId_)
        return;
    signingInStored_ = false;
    signInButton_->setText(tr("Sign in…"));
    // Why it did not work, the state under the list says.
    resultLabel_->setText(signedIn ? tr("Signed in. \"Test\" connects with this sign-in.") : tr("Not signed in."));
}

// Ends a sign-in that the dialog ran itself. The tokens and the mark of what they are for are kept
// together, because the tokens are not used without comparing the mark.
void AccountsDialog::signInEnded(SignInOutcome outcome, const std::string& tokensFor)
{
    signInCancel_.reset();
    signInButton_->setText(tr("Sign in…"));
    if (outcome.tokens) {
        formTokens_ = std::move(outcome.tokens);
        formTokensFor_ = tokensFor;
        resultLabel_->setText(tr("Signed in. \"Test\" connects with this sign-in."));
        // A stored account keeps them now; a new one once it is saved.
        if (!formId_.empty()) {
            keepTokens(formId_, *formTokens_, formTokensFor_);
            // The tokens have just been kept, so they are no unsaved change. Without this the
            // snapshot would differ from the loaded one, and closing would ask to save.
            loadedFields_.signedIn = true;
        }
        return;
    }
    resultLabel_->setText(tr("Not signed in."));
    if (outcome.failure != signin::OAuthError::Kind::Cancelled)
        showErrorBox(this, QString::fromStdString(outcome.message));
}

// Ends whichever sign-in this form has under way, through the checks or in the dialog, and puts
// the button's text back. With none under way it does nothing, so loadForm() can call it each
// time.
void AccountsDialog::cancelSignIn()
{
    if (signingInStored_) {
        // Cleared before the checks are told, so that storedSignInEnded() ignores a report that
        // this cancelling brings about. checks_ is not null here, since the flag is set only after
        // a call through it.
        signingInStored_ = false;
        checks_->cancelSignIn(formId_);
        signInButton_->setText(tr("Sign in…"));
        return;
    }
    if (signInCancel_ == nullptr)
        return;
    // The wait ends at once; what the sign-in would still hand over goes nowhere.
    signInCancel_->cancel();
    signInCancel_.reset();
    signInCalls_.dropAll();
    signInButton_->setText(tr("Sign in…"));
}

// Shows a blank form that belongs to no list item. Its empty formId_ is what makes saveForm() add
// an account instead of updating one.
void AccountsDialog::startNewAccount()
{
    {
        const QSignalBlocker quiet(accountList_);
        accountList_->setCurrentItem(nullptr);
    }
    loadForm({});
    hostField_->setFocus();
}

// With IMAP's registered ports, a form at 993 under TLS goes to 143 when STARTTLS is chosen, while
// a typed 1993 stays. When the port moves, its change handler also clears the accepted
// fingerprint.
void AccountsDialog::securityChosen()
{
    const auto chosen = static_cast<imap::Security>(securityField_->currentData().toInt());
    // A port left at the old security's usual one follows to the new one's.
    if (portField_->value() == imap::defaultPort(formSecurity_))
        portField_->setValue(imap::defaultPort(chosen));
    formSecurity_ = chosen;
}

// Reads the form into an account with its texts trimmed, or shows the first problem and returns
// nothing. The OAuth settings and the provider's id are set only while OAuth is chosen, so the
// account read from a form switched to "Password" has neither.
std::optional<mail::MailAccount> AccountsDialog::formAccount()
{
    portField_->interpretText();
    mail::MailAccount account{
        formId_,
        {formSecurity_, userField_->text().trimmed().toStdString(), hostField_->text().trimmed().toStdString(),
         static_cast<std::uint16_t>(portField_->value()), mailboxField_->text().trimmed().toStdString()},
        formFingerprint_};
    if (signsInWithOAuth()) {
        account.oauth = formOAuth_;
        account.oauth->clientId = clientIdField_->text().trimmed().toStdString();
        account.oauth->clientSecret = clientSecretField_->text().trimmed().toStdString();
        account.providerId = formProviderId_;
    }
    const QString problem = addressProblem(account.address);
    if (!problem.isEmpty()) {
        problemLabel_->setText(problem);
        return std::nullopt;
    }
    problemLabel_->clear();
    return account;
}

// Returns the first problem found, or an empty text when the address can be used. The empty fields
// come first, so that each gets a sentence saying what to fill in before the stricter test at the
// end sees the address.
QString AccountsDialog::addressProblem(const imap::AccountAddress& address)
{
    if (address.host.empty())
        return tr("Fill in the server: its name or address.");
    if (address.user.empty())
        return tr("Fill in the user name the server knows you by.");
    if (address.mailbox.empty())
        return tr("Fill in the mailbox to check; for most accounts it is INBOX.");
    if (address.security == imap::Security::Plain && !imap::isLoopbackHost(address.host)) {
        return tr("Without security the password would cross the network for anyone to read, so Quellix "
                  "allows it only to this computer (127.0.0.1, ::1 or localhost). Choose TLS or STARTTLS "
                  "for %1.")
            .arg(QString::fromStdString(address.host));
    }
    // Whatever else the session would refuse, in its own words.
    try {
        imap::requireUsable(address);
    } catch (const imap::AddressError& error) {
        return withFullStop(QString::fromUtf8(error.what()));
    }
    return {};
}

// Reloading the form after a save gives a new account its id and empties the password field. After
// a failed save the form stays as it is.
void AccountsDialog::save()
{
    if (const std::optional<std::string> id = saveForm())
        showAccounts(*id);
}

// Stores the account first and its password or tokens second, because these are kept under the id
// that add() gives a new account. formId_ is not updated here: a caller that keeps the dialog open
// has to go on to showAccounts(), or saving the same form again would add a second account. A
// password that cannot be kept does not undo the stored account.
std::optional<std::string> AccountsDialog::saveForm()
{
    std::optional<mail::MailAccount> account = formAccount();
    if (!account)
        return std::nullopt;
    try {
        // One removed meanwhile is stored anew, as the form shows it.
        if (account->id.empty() || !store_.update(*account))
            account = store_.add(*account);
    } catch (const IoError& error) {
        showErrorBox(this, QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    if (account->oauth) {
        // A new account's sign-in waited for its id.
        if (formTokens_ && formId_.empty() && formTokensFor_ == mail::signInFor(*account))
            keepTokens(account->id, *formTokens_, formTokensFor_);
    } else if (!passwordField_->text().isEmpty())
        keepPassword(account->id, mail::secretFromQString(passwordField_->text()));
    else if (promptedPassword_)
        keepPassword(account->id, *promptedPassword_);
    return account->id;
}

// A store that fails is told with its own message, and the return keeps the notice below from
// following it. That notice, about a desktop without a secret service, comes once in the life of
// the dialog object.
void AccountsDialog::keepPassword(const std::string& accountId, const text::SecretText& password)
{
    try {
        passwords_.setPassword(accountId, password.view());
    } catch (const mail::PasswordStoreError& error) {
        showErrorBox(this, tr("%1. Quellix keeps the password until it ends.").arg(QString::fromUtf8(error.what())));
        return;
    }
    if (!passwords_.keptInSecretService() && !toldPasswordsStayInMemory_) {
        toldPasswordsStayInMemory_ = true;
        showNotice(this, tr("This desktop has no secret service to keep passwords in. Quellix keeps the password "
                            "in memory until it ends, and asks for it again after the next start."));
    }
}

// Keeps the tokens and, in the account store, what they are for; test() takes kept tokens only
// when that mark fits the form. The mark is written even after the first step failed, because the
// tokens are then still held until the program ends.
void AccountsDialog::keepTokens(const std::string& accountId, const signin::Tokens& tokens,
                                const std::string& tokensFor)
{
    try {
        passwords_.setTokens(accountId, tokens);
    } catch (const mail::PasswordStoreError& error) {
        showErrorBox(this, tr("%1. Quellix keeps the sign-in until it ends.").arg(QString::fromUtf8(error.what())));
    }
    try {
        store_.saveTokensFor(accountId, tokensFor);
    } catch (const IoError& error) {
        showErrorBox(this, QString::fromUtf8(error.what()));
    }
}

void AccountsDialog::removeChosen()
{
    // A new account has nothing stored to remove, so this gives up its form and goes back to the
    // first stored account, if there is one.
    if (formId_.empty()) {
        showAccounts({});
        return;
    }
    const auto account = storedAccount(store_, formId_);
    const QString name = account ? AccountTroubleView::accountName(account->address) : QString::fromStdString(formId_);
    if (!askYesNo(this, tr("Remove the mail account %1? Quellix forgets its password and where its checks "
                           "left off.")
                            .arg(name)))
        return;
    try {
        // The account goes before its password: when this step fails, the method stops with the
        // password still kept. When forgetting the password fails afterwards, the account is
        // already gone, so the list is remade all the same.
        store_.remove(formId_);
    } catch (const IoError& error) {
        showErrorBox(this, QString::fromUtf8(error.what()));
        return;
    }
    try {
        passwords_.forget(formId_);
    } catch (const mail::PasswordStoreError& error) {
        showErrorBox(this, QString::fromUtf8(error.what()));
    }
    showAccounts({});
}

// Connects with the form as it stands, saved or not. The result comes later through testEnded(),
// which may call this again after a certificate was accepted.
void AccountsDialog::test()
{
    const std::optional<mail::MailAccount> account = formAccount();
    if (!account)
        return;
    if (account->oauth) {
        // Tokens go only to the server, user and token endpoint they were given for.
        const std::string tokensFor = mail::signInFor(*account);
        std::optional<signin::Tokens> tokens;
        if (formTokens_ && formTokensFor_ == tokensFor)
            tokens = formTokens_;
        else if (!account->id.empty() && store_.tokensFor(account->id) == tokensFor) {
            try {
                tokens = passwords_.tokens(account->id);
            } catch (const mail::PasswordStoreError& error) {
                showErrorBox(this, QString::fromUtf8(error.what()));
                return;
            }
        }
        if (!tokens) {
            problemLabel_->setText(tr("Sign in first: press \"Sign in…\"."));
            return;
        }
        // Only a token that is due and has a refresh token is renewed. One that is due without a
        // refresh token is tried as it is, and the server's answer decides.
        if (signin::needsRenewal(*tokens, std::chrono::system_clock::now()) && !tokens->refreshToken.empty()) {
            renewThenTest(*account, tokens->refreshToken);
            return;
        }
        startTest(mail::sessionOptions(*account, tokens->accessToken), account->id);
        return;
    }
    // The first source that has a password wins: the field, then an earlier prompt, then the kept
    // one. Only when none has is the user asked.
    std::optional<text::SecretText> password;
    if (!passwordField_->text().isEmpty()) {
        password = mail::secretFromQString(passwordField_->text());
    } else if (promptedPassword_) {
        password = promptedPassword_;
    } else if (!account->id.empty()) {
        try {
            password = passwords_.password(account->id);
        } catch (const mail::PasswordStoreError& error) {
            showErrorBox(this, QString::fromUtf8(error.what()));
            return;
        }
    }
    if (!password) {
        // Kept in a member beyond this test, so that a repeat, such as the one after accepting a
        // certificate, does not ask again. Cancelling the prompt gives up the test.
        promptedPassword_ = askAccountPassword(this, *account);
        if (!promptedPassword_)
            return;
        password = promptedPassword_;
    }
    startTest(mail::sessionOptions(*account, std::move(*password)), account->id);
}

// Fetches new tokens in the background and starts the test when they are there. The form is
// disabled meanwhile, so the account captured here still matches it when the answer comes.
void AccountsDialog::renewThenTest(const mail::MailAccount& account, const text::SecretText& refreshToken)
{
    setBusy(true);
    renewing_ = true;
    resultLabel_->setText(tr("Renewing the sign-in at the provider…"));
    renewCalls_.start(
        [settings = *account.oauth, refreshToken](const BackgroundCalls::ToWindow&) {
            SignInOutcome outcome;
            try {
                outcome.tokens = signin::refreshTokens(settings, refreshToken);
            } catch (const signin::OAuthError& error) {
                outcome.failure = error.kind();
                outcome.message = error.what();
            }
            return outcome;
        },
        [this, account](SignInOutcome outcome) {
            renewing_ = false;
            // Enabled for the failure path, where the user has to be able to press "Sign in…"; on
            // success startTest() disables the form again.
            setBusy(false);
            if (!outcome.tokens) {
                resultLabel_->setText(tr("Not connected."));
                showErrorBox(this, tr("The sign-in could not be renewed: %1 Press \"Sign in…\" to sign in again.")
                                       .arg(withFullStop(QString::fromStdString(outcome.message))));
                return;
            }
            // Kept before the new access token is used: the provider may have replaced the
            // refresh token and stopped taking the old one.
            formTokens_ = std::move(outcome.tokens);
            formTokensFor_ = mail::signInFor(account);
            if (!account.id.empty()) {
                keepTokens(account.id, *formTokens_, formTokensFor_);
                loadedFields_.signedIn = true;
            }
            startTest(mail::sessionOptions(account, formTokens_->accessToken), account.id);
        });
}

// Disables the form until testEnded() enables it, so that the form shown with the result is the
// one that was tested.
void AccountsDialog::startTest(imap::SessionOptions options, const std::string& accountId)
{
    setBusy(true);
    // Reads the host before the next statement moves the options away.
    resultLabel_->setText(tr("Testing the connection to %1…").arg(QString::fromStdString(options.address.host)));
    testRun_.start(std::move(options), accountId);
}

// Sorts out how a test ended: a fault of the program, success, a certificate the user may accept,
// or another failure. The form is enabled first, since the paths below may open a box, start
// another test or return early.
void AccountsDialog::testEnded(const mail::AccountTestOutcome& outcome)
{
    setBusy(false);
    if (!outcome.programFault.empty()) {
        resultLabel_->setText(tr("Not connected."));
        showErrorBox(this, tr("Quellix could not test the connection because of a fault of its own: %1")
                               .arg(withFullStop(QString::fromStdString(outcome.programFault))));
        return;
    }
    if (!outcome.failure) {
        resultLabel_->setText(MailboxDescriptionText::text(outcome.description));
        // A stored account keeps the password that logged in.
        if (promptedPassword_ && !formId_.empty())
            keepPassword(formId_, *promptedPassword_);
        return;
    }
    resultLabel_->setText(tr("Not connected."));
    if (*outcome.failure == imap::ImapFailure::Certificate && !outcome.fingerprint.empty()) {
        const std::optional<mail::MailAccount> account = formAccount();
        if (!account ||
            !askToAcceptCertificate(this, *account, imap::UntrustedCertificate(outcome.message, outcome.fingerprint)))
            return;
        // Set before test() runs again below, because formAccount() passes it on with the account.
        // Without it the repeated test would know nothing of the acceptance.
        formFingerprint_ = outcome.fingerprint;
        // The stored account keeps it when the form shows its server; otherwise "Save" does.
        const std::optional<mail::MailAccount> stored = storedAccount(store_, formId_);
        if (stored && stored->address.host == account->address.host && stored->address.port == account->address.port) {
            // A copy of the stored account in which only the fingerprint changes, so edits in the
            // form are not saved along the way.
            mail::MailAccount accepted = *stored;
            accepted.acceptedFingerprint = formFingerprint_;
            try {
                // Removed meanwhile, it has nothing to keep it; "Save" stores the form's.
                (void)store_.update(accepted);
            } catch (const IoError& error) {
                showErrorBox(this, QString::fromUtf8(error.what()));
            }
        }
        // Connects again with the accepted fingerprint. A server that then fails with another
        // certificate brings the user back to the same question.
        test();
        return;
    }
    // The server refused the login, so a password from the prompt is dropped and the next "Test"
    // does not use it again.
    if (*outcome.failure == imap::ImapFailure::Login)
        promptedPassword_.reset();
    showErrorBox(this, QString::fromStdString(outcome.message));
}

// Covers the "Close" button too, but the window itself can still be closed; done() then breaks off
// what is running.
void AccountsDialog::setBusy(bool busy)
{
    for (QWidget* control : std::initializer_list<QWidget*>{
             accountList_, emailField_, addButton_, removeButton_, securityField_, hostField_, portField_, userField_,
             signInField_, passwordField_, signInButton_, clientIdField_, clientSecretField_, mailboxField_,
             testButton_, saveButton_, closeButton_})
        control->setEnabled(!busy);
}

// "Cancel" in the question, or a save that fails, keeps the dialog open with the form untouched.
void AccountsDialog::reject()
{
    if (formMayBeLeft())
        ProgramDialog::reject();
}

void AccountsDialog::done(int result)
{
    // Closed while "Test" connects (or renews its sign-in): the user no longer waits for its
    // outcome, and a server that does not answer must not keep the dialog (nor the program's
    // exit) waiting.
    if (testing()) {
        testRun_.cancel();
        renewCalls_.dropAll();
        renewing_ = false;
        // No result will arrive to enable the form again, so it is done here; otherwise the dialog
        // would still be disabled the next time it is shown.
        setBusy(false);
    }
    // Nor does anyone wait for a guess or a sign-in any more.
    dropGuess();
    if (signingIn()) {
        cancelSignIn();
        resultLabel_->clear();
    }
    ProgramDialog::done(result);
}

void AccountsDialog::showEvent(QShowEvent* event)
{
    ProgramDialog::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window returns.
    // Reloading the form then would throw away unsaved edits.
    if (event->spontaneous())
        return;
    // Each opening reads the store anew and stays on the account shown last, if it still exists.
    showAccounts(formId_);
}

} // namespace quellix::ui
