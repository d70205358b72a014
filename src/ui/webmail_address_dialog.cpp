// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/webmail_address_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace quellix::ui {

// Edits one address in a modal dialog and hands back only text that passes validAddress(). ask()
// fills the field and runs the dialog; "OK" goes to tryAccept(), which closes it only when the
// text passes, so the second check in ask() serves to return the text trimmed. The widgets are
// made without a parent, and the layout gives them this dialog as theirs.
WebmailAddressDialog::WebmailAddressDialog(QWidget* parent)
    : QDialog(parent), addressField_(new QLineEdit), problemLabel_(new QLabel), recognisedLabel_(new QLabel),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel))
{
    setObjectName(QStringLiteral("webmailAddressDialog"));
    setWindowTitle(tr("Webmail address"));
    auto* caption = new QLabel(tr("The page the \"Yahoo\" button opens (empty: the default):"));
    caption->setBuddy(addressField_);
    addressField_->setObjectName(QStringLiteral("webmailAddressField"));
    addressField_->setMinimumWidth(360);
    problemLabel_->setObjectName(QStringLiteral("webmailAddressProblemLabel"));
    recognisedLabel_->setObjectName(QStringLiteral("recognisedPageLabel"));
    buttons_->setObjectName(QStringLiteral("webmailAddressButtons"));
    buttons_->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("webmailAddressOkButton"));
    buttons_->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("webmailAddressCancelButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(addressField_);
    layout->addWidget(problemLabel_);
    layout->addWidget(recognisedLabel_);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &WebmailAddressDialog::tryAccept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::optional<QString> WebmailAddressDialog::ask(const QString& address, const QString& recognised)
{
    addressField_->setText(address);
    // A complaint left from an earlier, cancelled run would otherwise stand under the new address.
    problemLabel_->clear();
    recognisedLabel_->setText(recognised);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return validAddress(addressField_->text());
}

std::optional<QString> WebmailAddressDialog::validAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Empty is a value here, not none: a field of blanks asks for the default.
    if (trimmed.isEmpty())
        return trimmed;
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return trimmed;
}

void WebmailAddressDialog::tryAccept()
{
    // This tests for none, not for empty text, so an empty field goes on to accept().
    if (!validAddress(addressField_->text())) {
        problemLabel_->setText(tr("Give an address that starts with http:// or https:// and names a host, or "
                                  "leave the field empty for the default."));
        return;
    }
    accept();
}

} // namespace quellix::ui
