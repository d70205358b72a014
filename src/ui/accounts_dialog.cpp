// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/accounts_dialog.h"

#include "mail/qt_secret_text.h"
#include "platform/io_error.h"
#include "ui/account_password_prompt.h"
#include "ui/account_trouble_view.h"
#include "ui/certificate_acceptance.h"
#include "ui/message_boxes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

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

constexpr int kAccountIdRole = Qt::UserRole;

std::optional<mail::MailAccount> storedAccount(const mail::AccountStore& store, const std::string& id)
{
    for (mail::MailAccount& account : store.accounts()) {
        if (account.id == id)
            return std::move(account);
    }
    return std::nullopt;
}

} // namespace

AccountsDialog::AccountsDialog(mail::AccountStore& store, mail::AccountPasswords& passwords, QWidget* parent)
    : ProgramDialog(QString::fromLatin1(kDialogName), tr("Mail accounts"), QSize(460, 360), parent),
      store_(store), passwords_(passwords)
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
    emailLabel_ = named(new QLabel(tr("E-mail address:"), this), kEmailLabelName);
    emailField_ = named(new QLineEdit(this), kEmailFieldName);
    emailField_->setPlaceholderText(tr("you@example.org"));
    pairLabel(emailLabel_, emailField_);
    addButton_ = named(new QPushButton(tr("Add"), this), kAddButtonName);

    securityLabel_ = named(new QLabel(tr("Security:"), this), kSecurityLabelName);
    securityField_ = named(new QComboBox(this), kSecurityFieldName);
    securityField_->addItem(tr("TLS"), static_cast<int>(imap::Security::Tls));
    securityField_->addItem(tr("STARTTLS"), static_cast<int>(imap::Security::StartTls));
    securityField_->addItem(tr("None (this computer only)"), static_cast<int>(imap::Security::Plain));
    pairLabel(securityLabel_, securityField_);
    hostLabel_ = named(new QLabel(tr("Server:"), this), kHostLabelName);
    hostField_ = named(new QLineEdit(this), kHostFieldName);
    pairLabel(hostLabel_, hostField_);
    portLabel_ = named(new QLabel(tr("Port:"), this), kPortLabelName);
    portField_ = named(new QSpinBox(this), kPortFieldName);
    portField_->setRange(1, 65535);
    pairLabel(portLabel_, portField_);
    userLabel_ = named(new QLabel(tr("User:"), this), kUserLabelName);
    userField_ = named(new QLineEdit(this), kUserFieldName);
    pairLabel(userLabel_, userField_);
    passwordLabel_ = named(new QLabel(tr("Password:"), this), kPasswordLabelName);
    passwordField_ = named(new QLineEdit(this), kPasswordFieldName);
    passwordField_->setEchoMode(QLineEdit::Password);
    passwordField_->setPlaceholderText(tr("Empty: as kept, or asked for"));
    pairLabel(passwordLabel_, passwordField_);
    mailboxLabel_ = named(new QLabel(tr("Mailbox:"), this), kMailboxLabelName);
    mailboxField_ = named(new QLineEdit(this), kMailboxFieldName);
    pairLabel(mailboxLabel_, mailboxField_);
    problemLabel_ = wrappedLabel(QString(), kProblemLabelName, this);
    resultLabel_ = wrappedLabel(QString(), kResultLabelName, this);
    resultLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    testButton_ = named(new QPushButton(tr("Test"), this), kTestButtonName);
    saveButton_ = named(new QPushButton(tr("Save"), this), kSaveButtonName);
    closeButton_ = named(new QPushButton(tr("Close"), this), kCloseButtonName);
    for (QPushButton* button : {addButton_, removeButton_, testButton_, saveButton_, closeButton_})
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
    form->addWidget(passwordLabel_, 3, 0);
    form->addWidget(passwordField_, 3, 1, 1, 3);
    form->addWidget(mailboxLabel_, 4, 0);
    form->addWidget(mailboxField_, 4, 1, 1, 3);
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
    content->addLayout(addRow);
    content->addLayout(form);
    content->addWidget(problemLabel_);
    content->addWidget(resultLabel_);
    content->addLayout(buttons);
    setContent(content);

    connect(accountList_, &QListWidget::currentItemChanged, this, &AccountsDialog::accountChosen);
    connect(addButton_, &QPushButton::clicked, this, &AccountsDialog::addAccount);
    connect(emailField_, &QLineEdit::returnPressed, this, &AccountsDialog::addAccount);
    connect(removeButton_, &QPushButton::clicked, this, &AccountsDialog::removeChosen);
    connect(securityField_, &QComboBox::currentIndexChanged, this, &AccountsDialog::securityChosen);
    // A fingerprint was accepted for one server: another host or port has to show its own.
    connect(hostField_, &QLineEdit::textChanged, this, [this] { formFingerprint_.clear(); });
    connect(portField_, &QSpinBox::valueChanged, this, [this] { formFingerprint_.clear(); });
    connect(testButton_, &QPushButton::clicked, this, &AccountsDialog::test);
    connect(saveButton_, &QPushButton::clicked, this, &AccountsDialog::save);
    connect(closeButton_, &QPushButton::clicked, this, &AccountsDialog::reject);
    connect(&testRun_, &AccountTestRun::finished, this, &AccountsDialog::testEnded);
}

void AccountsDialog::showAccounts(const std::string& chosenId)
{
    const QSignalBlocker quiet(accountList_);
    accountList_->clear();
    QListWidgetItem* chosen = nullptr;
    std::optional<mail::MailAccount> chosenAccount;
    for (const mail::MailAccount& account : store_.accounts()) {
        const imap::AccountAddress& address = account.address;
        auto* item = new QListWidgetItem(tr("%1 on %2, %3")
                                             .arg(QString::fromStdString(address.user), QString::fromStdString(address.host),
                                                  QString::fromStdString(address.mailbox)),
                                         accountList_);
        item->setData(kAccountIdRole, QString::fromStdString(account.id));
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
    loadForm(*chosenAccount);
}

void AccountsDialog::loadForm(const mail::MailAccount& account)
{
    {
        const QSignalBlocker quietHost(hostField_);
        const QSignalBlocker quietPort(portField_);
        const QSignalBlocker quietSecurity(securityField_);
        securityField_->setCurrentIndex(securityField_->findData(static_cast<int>(account.address.security)));
        hostField_->setText(QString::fromStdString(account.address.host));
        portField_->setValue(account.address.port);
        userField_->setText(QString::fromStdString(account.address.user));
        mailboxField_->setText(QString::fromStdString(account.address.mailbox));
        passwordField_->clear();
    }
    formId_ = account.id;
    formFingerprint_ = account.acceptedFingerprint;
    formSecurity_ = account.address.security;
    promptedPassword_.reset();
    problemLabel_->clear();
    resultLabel_->clear();
    loadedFields_ = shownFields();
}

AccountsDialog::FormFields AccountsDialog::shownFields()
{
    portField_->interpretText();
    return {securityField_->currentData().toInt(), hostField_->text(), portField_->value(),
            userField_->text(), mailboxField_->text(), !passwordField_->text().isEmpty()};
}

bool AccountsDialog::formMayBeLeft()
{
    if (shownFields() == loadedFields_)
        return true;
    const std::optional<mail::MailAccount> stored = storedAccount(store_, formId_);
    const QString question =
        stored ? tr("The mail account %1 has changes that are not saved. Save them?")
                     .arg(AccountTroubleView::accountName(stored->address))
               : tr("The new mail account is not saved yet. Save it?");
    switch (askChoice(this, question, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                      QMessageBox::Save, QMessageBox::Cancel)) {
    case QMessageBox::Save:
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
    const std::string chosenId = item->data(kAccountIdRole).toString().toStdString();
    if (!formMayBeLeft()) {
        // The list goes back to the account the form still shows.
        const QSignalBlocker quiet(accountList_);
        accountList_->setCurrentItem(formId_.empty() ? nullptr : previous);
        return;
    }
    // Saving may have added the form's account to the list, which is then made anew.
    showAccounts(chosenId);
}

void AccountsDialog::addAccount()
{
    if (!formMayBeLeft())
        return;
    // A saved form is on the list from now on.
    showAccounts(formId_);
    startNewAccount();
    const QString email = emailField_->text().trimmed();
    if (email.isEmpty())
        return;
    // Most servers know their users by the whole address.
    userField_->setText(email);
    loadedFields_ = shownFields();
}

void AccountsDialog::startNewAccount()
{
    {
        const QSignalBlocker quiet(accountList_);
        accountList_->setCurrentItem(nullptr);
    }
    loadForm({});
    hostField_->setFocus();
}

void AccountsDialog::securityChosen()
{
    const auto chosen = static_cast<imap::Security>(securityField_->currentData().toInt());
    // A port left at the old security's usual one follows to the new one's.
    if (portField_->value() == imap::defaultPort(formSecurity_))
        portField_->setValue(imap::defaultPort(chosen));
    formSecurity_ = chosen;
}

std::optional<mail::MailAccount> AccountsDialog::formAccount()
{
    portField_->interpretText();
    mail::MailAccount account{formId_,
                              {formSecurity_, userField_->text().trimmed().toStdString(),
                               hostField_->text().trimmed().toStdString(),
                               static_cast<std::uint16_t>(portField_->value()), mailboxField_->text().trimmed().toStdString()},
                              formFingerprint_};
    const QString problem = addressProblem(account.address);
    if (!problem.isEmpty()) {
        problemLabel_->setText(problem);
        return std::nullopt;
    }
    problemLabel_->clear();
    return account;
}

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

void AccountsDialog::save()
{
    if (const std::optional<std::string> id = saveForm())
        showAccounts(*id);
}

std::optional<std::string> AccountsDialog::saveForm()
{
    std::optional<mail::MailAccount> account = formAccount();
    if (!account)
        return std::nullopt;
    try {
        if (account->id.empty())
            account = store_.add(account->address, account->acceptedFingerprint);
        else
            store_.update(*account);
    } catch (const IoError& error) {
        showErrorBox(this, QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    if (!passwordField_->text().isEmpty())
        keepPassword(account->id, mail::secretFromQString(passwordField_->text()));
    else if (promptedPassword_)
        keepPassword(account->id, *promptedPassword_);
    return account->id;
}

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

void AccountsDialog::removeChosen()
{
    if (formId_.empty()) {
        showAccounts({});
        return;
    }
    const auto account = storedAccount(store_, formId_);
    const QString name =
        account ? AccountTroubleView::accountName(account->address) : QString::fromStdString(formId_);
    if (!askYesNo(this, tr("Remove the mail account %1? Quellix forgets its password and where its checks "
                           "left off.")
                            .arg(name)))
        return;
    try {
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

void AccountsDialog::test()
{
    const std::optional<mail::MailAccount> account = formAccount();
    if (!account)
        return;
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
        promptedPassword_ = askAccountPassword(this, *account);
        if (!promptedPassword_)
            return;
        password = promptedPassword_;
    }
    imap::SessionOptions options;
    options.address = account->address;
    options.password = std::move(*password);
    options.acceptedFingerprint = account->acceptedFingerprint;
    setBusy(true);
    resultLabel_->setText(tr("Testing the connection to %1…").arg(QString::fromStdString(account->address.host)));
    testRun_.start(std::move(options));
}

void AccountsDialog::testEnded(const AccountTestOutcome& outcome)
{
    setBusy(false);
    if (!outcome.failure) {
        resultLabel_->setText(QString::fromStdString(outcome.description));
        // A stored account keeps the password that logged in.
        if (promptedPassword_ && !formId_.empty())
            keepPassword(formId_, *promptedPassword_);
        return;
    }
    resultLabel_->setText(tr("Not connected."));
    if (*outcome.failure == imap::ImapFailure::Certificate && !outcome.fingerprint.empty()) {
        const std::optional<mail::MailAccount> account = formAccount();
        if (!account || !askToAcceptCertificate(this, *account, imap::UntrustedCertificate(outcome.message, outcome.fingerprint)))
            return;
        formFingerprint_ = outcome.fingerprint;
        // The stored account keeps it when the form shows its server; otherwise "Save" does.
        const std::optional<mail::MailAccount> stored = storedAccount(store_, formId_);
        if (stored && stored->address.host == account->address.host && stored->address.port == account->address.port) {
            mail::MailAccount accepted = *stored;
            accepted.acceptedFingerprint = formFingerprint_;
            try {
                store_.update(accepted);
            } catch (const IoError& error) {
                showErrorBox(this, QString::fromUtf8(error.what()));
            }
        }
        test();
        return;
    }
    if (*outcome.failure == imap::ImapFailure::Login)
        promptedPassword_.reset();
    showErrorBox(this, QString::fromStdString(outcome.message));
}

void AccountsDialog::setBusy(bool busy)
{
    for (QWidget* control : std::initializer_list<QWidget*>{accountList_, emailField_, addButton_, removeButton_, securityField_, hostField_,
                                                            portField_, userField_, passwordField_, mailboxField_,
                                                            testButton_, saveButton_, closeButton_})
        control->setEnabled(!busy);
}

void AccountsDialog::reject()
{
    if (formMayBeLeft())
        ProgramDialog::reject();
}

void AccountsDialog::done(int result)
{
    // Closed while "Test" connects: the user no longer waits for its outcome, and a server
    // that does not answer must not keep the dialog (nor the program's exit) waiting.
    if (testing()) {
        testRun_.cancel();
        setBusy(false);
    }
    ProgramDialog::done(result);
}

void AccountsDialog::showEvent(QShowEvent* event)
{
    ProgramDialog::showEvent(event);
    if (event->spontaneous())
        return;
    showAccounts(formId_);
}

} // namespace quellix::ui
