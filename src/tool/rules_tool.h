// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tool/tool_layouts.h"

#include <iosfwd>
#include <span>
#include <string>

namespace quellix::tool {

// The quellix-rules command line: back up, bulk-edit and try out the rule files.
//   export [--lenient] FILE.dat             one line per entry: "exact"|"contains", TAB, text
//   import [--allow-empty] FILE.dat         the same lines from `in` replace the file
//   scan titles|senders|contacts [--layout NAME] PAGE
//                                           what the page scanners, or a site layout's rows,
//                                           show in a saved page text
//   check [--run] [--layout NAME] FOLDER PAGE
//                                           how the rule files in FOLDER judge each message
//   imap-check [--run] [--delete] [--oauth PROVIDER [--no-browser]] FOLDER URL
//                                           the same for each message of a mail account's
//                                           mailbox, newest first; --delete moves the spam
//                                           to the Trash; --oauth signs in through PROVIDER
//                                           in the browser (see toolToken())
//   --help, --version                       to `out`
// `args` excludes the program name. Returns the exit status: 0; 1 when scan or check, without
// --layout, finds a page that is no inbox it knows (said on `err`); or 2 after an error written to `err` (with
// the usage for a malformed command line, which names the argument at fault). scan and check
// read a page through the first of `layoutSource`'s layouts whose inbox it is (or the one
// --layout names), else with the classic scanners; the layouts are asked for only then.
// Warnings, such as a text that import cuts to 255 bytes, go to `err` too, and so does what
// --delete moved. imap-check signs in with an access token where toolToken() gives one (then
// no password is asked for); else it takes the password from QUELLIX_IMAP_PASSWORD, else from the
// first line of the input: of `inputDescriptor` when it is one (the program's standard input,
// read straight into the secret, and asked for without echo on a terminal), else of `in`; and
// it takes a server certificate the system does not trust only when its fingerprint is the
// one in QUELLIX_IMAP_FINGERPRINT.
int runRulesTool(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err,
                 int inputDescriptor = -1, const LayoutSource& layoutSource = loadLayoutsForTool);

} // namespace quellix::tool
