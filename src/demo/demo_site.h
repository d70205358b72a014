// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "demo/http_message.h"
#include "demo/mailbox.h"

#include <cstdint>

// The demo site's addresses and what each does to the mailbox:
//   GET  /               a small index
//   GET  /inbox          the inbox
//   GET  /addressbook    the contacts
//   GET  /read?mid=ID    one message (marks it read)
//   GET  /mailbox.txt    what the mailbox holds now, as plain text
//   POST /checkmail      delivers waiting mail, then sends the browser to /inbox
//   POST /delete         deletes the messages named by its "mid" fields, then to /inbox
// Anything else is 404; a known address asked with the wrong method is 405; a malformed
// message id or form is 400. A request other than a GET is refused with 403 unless it comes
// from the site's own pages: its Host must be the site's own address (127.0.0.1:PORT, or
// localhost:PORT) and its Origin, when it has one, that address over http. A page of another
// site open in the same browser, or one reached through another host name that leads here,
// can then not change the mailbox.
namespace quellix::demo {

// Answers `request` to the site served on 127.0.0.1:`port`.
HttpResponse respond(const HttpRequest& request, Mailbox& mailbox, std::uint16_t port);

} // namespace quellix::demo
