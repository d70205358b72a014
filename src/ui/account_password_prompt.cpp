// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/account_password_prompt.h"

#include "mail/qt_secret_text.h"
#include "ui/message_boxes.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace quellix::ui {

// Asks for one password in a modal box and hands it back as secret text. The typed text is
// converted first and wiped second; the other way round there would be nothing left to convert.
// Cancelling gives nothing, while accepting an empty field gives an empty password.
std::optional<text::SecretText> askAccountPassword(QWidget* parent, const mail::MailAccount& account)
{
    QInputDialog prompt(parent);
    prompt.setObjectName(QString::fromLatin1(kAccountPasswordPromptName));
    prompt.setWindowTitle(kApplicationTitle);
    prompt.setInputMode(QInputDialog::TextInput);
    prompt.setTextEchoMode(QLineEdit::Password);
    // Both names go into one arg() call, so a "%2" inside a user name stays as typed.
    prompt.setLabelText(QCoreApplication::translate("quellix::ui::AccountPasswordPrompt",
                                                    "Password of %1 on the mail server %2:")
                            .arg(QString::fromStdString(account.address.user),
                                 QString::fromStdString(account.address.host)));
    if (prompt.exec() != QDialog::Accepted)
        return std::nullopt;
    // The box goes next: its text, which this copy shares, is wiped with the copy.
    QString typed = prompt.textValue();
    text::SecretText password = mail::secretFromQString(typed);
    mail::wipeShared(typed);
    return password;
}

} // namespace quellix::ui
