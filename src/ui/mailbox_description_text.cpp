// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mailbox_description_text.h"

namespace quellix::ui {
namespace {

// Puts the facts found about a mail server into five lines of text, each closed by a line break.
// The parts that vary are worked out first and then set into translated sentences; the protocol
// names TLS and STARTTLS stay as they are in every language. Names of mailboxes pass through
// quoted(), so that blanks in them can be seen.
QString quoted(const std::string& name)
{
    return QStringLiteral("\"") + QString::fromStdString(name) + QStringLiteral("\"");
}

} // namespace

QString MailboxDescriptionText::text(const imap::MailboxDescription& description)
{
    QString security;
    switch (description.security) {
    case imap::Security::Tls:
        security = QStringLiteral("TLS");
        break;
    case imap::Security::StartTls:
        security = QStringLiteral("STARTTLS");
        break;
    case imap::Security::Plain:
        security = tr("no encryption (this computer only)");
        break;
    }
    const QString mailbox = quoted(description.mailbox);
    const QString count = QString::number(description.messageCount);
    // The Trash's name is shown in both cases, since a Trash that does not exist yet will be
    // created under that same name.
    const QString trash =
        description.trashExists
            ? quoted(description.trash)
            : tr("none yet; %1 will be created when the first message is removed").arg(quoted(description.trash));
    QString text = tr("Server: %1, %2").arg(QString::fromStdString(description.server), security) + QLatin1Char('\n');
    // Name and count go into one arg() call, which fills both places in a single pass: a mailbox
    // called "a%2" keeps its "%2". A count of 1 takes the singular, 0 and all others the plural.
    text += (description.messageCount == 1 ? tr("Mailbox %1: %2 message") : tr("Mailbox %1: %2 messages"))
                .arg(mailbox, count) +
            QLatin1Char('\n');
    text += tr("Trash: %1").arg(trash) + QLatin1Char('\n');
    text += (description.hasMove ? tr("Moving to the Trash: in one step (MOVE)")
                                 : tr("Moving to the Trash: copy, then remove (the server has no MOVE)")) +
            QLatin1Char('\n');
    text += (description.hasIdle ? tr("New mail: reported at once (IDLE)")
                                 : tr("New mail: found by asking now and then (the server has no IDLE)")) +
            QLatin1Char('\n');
    return text;
}

} // namespace quellix::ui
