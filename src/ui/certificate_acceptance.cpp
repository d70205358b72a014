// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/certificate_acceptance.h"

#include "ui/message_boxes.h"

#include <QCoreApplication>

namespace quellix::ui {

// Words a question about an untrusted certificate and returns the user's answer. The account's
// accepted fingerprint picks the wording: empty gives the first-time question, anything else the
// warning that shows old and new fingerprints together. The account is only read, so keeping the
// new fingerprint after a yes is up to the caller.
bool askToAcceptCertificate(QWidget* parent, const mail::MailAccount& account,
                            const imap::UntrustedCertificate& certificate)
{
    const QString server = QString::fromStdString(account.address.host) + u':' + QString::number(account.address.port);
    const QString shown = QString::fromStdString(certificate.fingerprint());
    QString text;
    if (account.acceptedFingerprint.empty()) {
        // All values go into one arg() call, which replaces the markers in a single pass, so a
        // "%2" inside the certificate's message stays plain text.
        text = QCoreApplication::translate(
                   "quellix::ui::CertificateAcceptance",
                   "The mail server %1 showed a certificate that the system does not trust:\n%2\n\n"
                   "Its SHA-256 fingerprint is\n%3\n\n"
                   "Accept it only when it is the fingerprint your mail provider gives for this server. "
                   "Trust this certificate for this account from now on?")
                   .arg(server, QString::fromUtf8(certificate.what()), shown);
    } else {
        // A free function has no tr(), so the translation context is spelled out, the same in both
        // branches.
        text = QCoreApplication::translate(
                   "quellix::ui::CertificateAcceptance",
                   "The certificate of the mail server %1 changed since you accepted it:\n%2\n\n"
                   "SHA-256 fingerprint accepted before:\n%3\n\n"
                   "SHA-256 fingerprint shown now:\n%4\n\n"
                   "A changed certificate can mean that someone else answers in the server's place. "
                   "Trust the new certificate for this account from now on?")
                   .arg(server, QString::fromUtf8(certificate.what()),
                        QString::fromStdString(account.acceptedFingerprint), shown);
    }
    return askYesNo(parent, text);
}

} // namespace quellix::ui
