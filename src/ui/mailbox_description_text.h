// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/imap_session.h"

#include <QCoreApplication>
#include <QString>

namespace quellix::ui {

// What "Test" in the accounts dialog found, in a few lines for the user: the server and its
// security, the mailbox's message count, the Trash, how spam is moved and how new mail is
// noticed.
class MailboxDescriptionText {
    Q_DECLARE_TR_FUNCTIONS(MailboxDescriptionText)

public:
    static QString text(const imap::MailboxDescription& description);
};

} // namespace quellix::ui
