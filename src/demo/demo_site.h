#pragma once

#include "demo/http_message.h"
#include "demo/mailbox.h"

// The demo site's addresses and what each does to the mailbox:
//   GET  /               a small index
//   GET  /inbox          the inbox
//   GET  /addressbook    the contacts
//   GET  /read?mid=ID    one message (marks it read)
//   GET  /mailbox.txt    what the mailbox holds now, as plain text
//   POST /checkmail      delivers waiting mail, then sends the browser to /inbox
//   POST /delete         deletes the messages named by its "mid" fields, then to /inbox
// Anything else is 404; a known address asked with the wrong method is 405; a malformed
// message id or form is 400.
namespace quellix::demo {

HttpResponse respond(const HttpRequest& request, Mailbox& mailbox);

} // namespace quellix::demo
