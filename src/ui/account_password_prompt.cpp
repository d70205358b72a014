// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/account_password_prompt.h"

#include "ui/message_boxes.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace quellix::ui {

// Builds a modal input box that names the account's user and server, runs it to its end and turns
// the answer into an optional string.
std::optional<std::string> askAccountPassword(QWidget* parent, const mail::MailAccount& account)
{
    QInputDialog prompt(parent);
    prompt.setObjectName(QString::fromLatin1(kAccountPasswordPromptName));
    prompt.setWindowTitle(kApplicationTitle);
    prompt.setInputMode(QInputDialog::TextInput);
    prompt.setTextEchoMode(QLineEdit::Password);
    // Both values go into one arg() call, so a user name that contains %2 is not itself replaced
    // by the host.
    prompt.setLabelText(QCoreApplication::translate("quellix::ui::AccountPasswordPrompt",
                                                    "Password of %1 on the mail server %2:")
                            .arg(QString::fromStdString(account.address.user),
                                 QString::fromStdString(account.address.host)));
    if (prompt.exec() != QDialog::Accepted)
        return std::nullopt;
    return prompt.textValue().toStdString();
}

} // namespace quellix::ui
