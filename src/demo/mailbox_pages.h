// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "demo/mailbox.h"

#include <string>
#include <string_view>

// The demo site's pages, written as ordinary HTML that, once the browser host has serialized
// the live page, has the shapes Quellix reads: message rows whose class attribute comes first,
// one plain sender cell per row (every other cell carries an attribute), title anchors with
// the ids "folderviewmsg" + N and checkboxes "folderviewmsg" + N + "checkbox", N counting from
// 0 in page order, and the buttons "deletetop" and "checkmailbutton".
namespace quellix::demo {

std::string indexPage();
std::string inboxPage(const Mailbox& mailbox);
std::string contactsPage(const Mailbox& mailbox);
std::string messagePage(const Message& message);

// What the mailbox holds now, for tests and the curious: one line per message in page order,
// "<id> TAB new|old TAB spam|wanted TAB <sender> TAB <title>" (the texts escaped to one line:
// a backslash, TAB, CR and LF written "\\", "\t", "\r", "\n"), then "waiting TAB <count>".
std::string mailboxText(const Mailbox& mailbox);

} // namespace quellix::demo
