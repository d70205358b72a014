// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/account_passwords.h"

#include "mail/qt_secret_text.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace quellix::mail {
namespace {

// Keeps passwords in a map for this run and copies them to the desktop's secret service where
// there is one. Reads try the map first; writes and deletions change the map before the service is
// asked, so a failing service does not undo them. Each trip to the service first passes
// secretServiceThere(), which looks once and remembers the answer, and then runs a keychain job to
// its end in a nested event loop. A job that finds no backend turns the service off for this
// object; other failures are thrown, save a missing entry on reading or deleting.
const QString kSecretServiceBusName = QStringLiteral("org.freedesktop.secrets");

// Where an account's tokens are kept, beside its password.
std::string tokensKey(const std::string& accountId)
{
    return accountId + "/oauth2";
}

// Runs the job to its end; the secret service may ask the user to unlock the keyring
// meanwhile, so the window keeps being drawn.
void runToEnd(QKeychain::Job& job, const std::string& key)
{
    job.setAutoDelete(false);
    // Off whatever the library's default: with it on, a desktop without a secret service
    // would get the password in a plain file.
    job.setInsecureFallback(false);
    job.setKey(QString::fromStdString(key));
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

PasswordStoreError storeError(const QKeychain::Job& job)
{
    return PasswordStoreError("The desktop's password store failed: " + job.errorString().toStdString());
}

} // namespace

AccountPasswords::AccountPasswords() = default;
AccountPasswords::~AccountPasswords() = default;

bool AccountPasswords::keptInSecretService() const
{
    return !secretServiceMissing_;
}

bool AccountPasswords::secretServiceThere()
{
    if (!secretServiceLookedFor_) {
        secretServiceLookedFor_ = true;
        const QDBusConnection bus = QDBusConnection::sessionBus();
        const QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
        secretServiceMissing_ = names == nullptr ||
                                (!names->isServiceRegistered(kSecretServiceBusName).value() &&
                                 !names->activatableServiceNames().value().contains(kSecretServiceBusName));
    }
    return !secretServiceMissing_;
}

std::optional<text::SecretText> AccountPasswords::password(const std::string& accountId)
{
    return secret(accountId);
}

void AccountPasswords::setPassword(const std::string& accountId, std::string_view password)
{
    setSecret(accountId, password);
}

std::optional<signin::Tokens> AccountPasswords::tokens(const std::string& accountId)
{
    const std::optional<text::SecretText> record = secret(tokensKey(accountId));
    return record ? signin::parseTokenRecord(record->view()) : std::nullopt;
}

void AccountPasswords::setTokens(const std::string& accountId, const signin::Tokens& tokens)
{
    setSecret(tokensKey(accountId), signin::tokenRecord(tokens).view());
}

void AccountPasswords::forget(const std::string& accountId)
{
    // Both go from memory, and the tokens are asked to go from the secret service, even when
    // it failed to delete the password.
    std::optional<PasswordStoreError> failure;
    for (const std::string& key : {accountId, tokensKey(accountId)}) {
        try {
            forgetSecret(key);
        } catch (const PasswordStoreError& error) {
            failure = failure.value_or(error);
        }
    }
    if (failure)
        throw *failure;
}

std::optional<text::SecretText> AccountPasswords::secret(const std::string& key)
{
    if (const auto kept = inMemory_.find(key); kept != inMemory_.end())
        return kept->second;
    if (!secretServiceThere())
        return std::nullopt;
    QKeychain::ReadPasswordJob job(QString::fromLatin1(kServiceName));
    runToEnd(job, key);
    switch (job.error()) {
    case QKeychain::NoError: {
        // The copy shares its bytes with the job's own, which the wipe clears too.
        QByteArray given = job.binaryData();
        const text::SecretText& kept = inMemory_[key] = std::string_view(given.constData(),
                                                                         static_cast<std::size_t>(given.size()));
        wipeShared(given);
        return kept;
    }
    case QKeychain::EntryNotFound:
        return std::nullopt;
    case QKeychain::NoBackendAvailable:
        secretServiceMissing_ = true;
        return std::nullopt;
    default:
        throw storeError(job);
    }
}

void AccountPasswords::setSecret(const std::string& key, std::string_view secret)
{
    text::SecretText& kept = inMemory_[key];
    kept = secret;
    if (!secretServiceThere())
        return;
    QKeychain::WritePasswordJob job(QString::fromLatin1(kServiceName));
    QString given = qStringFromSecret(kept);
    job.setTextData(given);
    runToEnd(job, key);
    wipeShared(given);
    if (job.error() == QKeychain::NoBackendAvailable)
        secretServiceMissing_ = true;
    else if (job.error() != QKeychain::NoError)
        throw storeError(job);
}

void AccountPasswords::forgetSecret(const std::string& key)
{
    inMemory_.erase(key);
    if (!secretServiceThere())
        return;
    QKeychain::DeletePasswordJob job(QString::fromLatin1(kServiceName));
    runToEnd(job, key);
    if (job.error() == QKeychain::NoBackendAvailable)
        secretServiceMissing_ = true;
    else if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        throw storeError(job);
}

} // namespace quellix::mail
