// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/mailbox_pages.h"

#include "text/html_text.h"
#include "text/text_escape.h"

#include <algorithm>

namespace quellix::demo {

using text::escapeHtml;

namespace {

// A classic webmail look, small enough to read in the page text; no ">" in it, so the
// serialized style never looks like markup to anyone reading the page text.
constexpr std::string_view kStyle = R"(
body { margin: 0; font: 14px/1.4 "DejaVu Sans", Arial, sans-serif; color: #222; background: #fff; }
.masthead { padding: 8px 14px; background: #4b2a85; color: #fff; font-size: 18px; }
.masthead small { font-size: 12px; color: #d9ccf2; margin-left: 10px; }
.nav { padding: 6px 14px; background: #ece6f6; border-bottom: 1px solid #c9bde0; }
.nav a { margin-right: 14px; color: #3b1f6e; }
.toolbar { padding: 6px 14px; }
.toolbar form { display: inline; }
.toolbar input { margin-right: 8px; }
.note { color: #666; font-size: 12px; }
table.messages { width: 100%; border-collapse: collapse; }
table.messages th { text-align: left; background: #f3f0f8; border-bottom: 1px solid #c9bde0; padding: 4px 6px; }
table.messages td { border-bottom: 1px solid #eee; padding: 4px 6px; }
tr.msgnew td { font-weight: bold; }
td.check, th.check { width: 24px; }
td.date { white-space: nowrap; color: #555; width: 110px; }
.content { padding: 10px 14px; }
.contact { padding: 3px 0; }
.header td { padding: 2px 8px 2px 0; }
)";

// Wraps a body in the frame shared by the HTML pages. The title is plain text and is escaped here,
// while the body is inserted as it is, so callers must already have escaped any mail text or
// contact name in it.
std::string page(std::string_view title, std::string_view body)
{
    std::string out;
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    out += escapeHtml(title);
    out += "</title>\n<style>";
    // Not escaped: browsers do not decode character references inside a style element, so an
    // escaped quote would break the font list.
    out += kStyle;
    out += "</style>\n</head>\n<body>\n"
           "<div class=\"masthead\">Demo Mail <small>a mailbox on this computer</small></div>\n"
           "<div class=\"nav\"><a href=\"/inbox\">Inbox</a> <a href=\"/addressbook\">Contacts</a> "
           "<a href=\"/mailbox.txt\">Mailbox as text</a></div>\n";
    out += body;
    out += "</body>\n</html>\n";
    return out;
}

// The sender cell must never be empty: an empty plain cell is no sender to Quellix, and every
// later message would then be paired with the sender of the one after it.
std::string shownSender(const Mail& mail)
{
    return mail.sender.empty() ? std::string("(no sender)") : escapeHtml(mail.sender);
}

} // namespace

std::string indexPage()
{
    return page("Demo Mail", "<div class=\"content\">\n"
                             "<p>A small webmail kept in memory, for trying Quellix.</p>\n"
                             "<ul>\n"
                             "<li><a href=\"/inbox\">Inbox</a>: tick messages and press Delete, or press "
                             "Check Mail to receive the mail still on its way.</li>\n"
                             "<li><a href=\"/addressbook\">Contacts</a></li>\n"
                             "<li><a href=\"/mailbox.txt\">What the mailbox holds now</a>, as plain text</li>\n"
                             "</ul>\n</div>\n");
}

std::string inboxPage(const Mailbox& mailbox)
{
    const auto& messages = mailbox.messages();
    const auto unread = std::count_if(messages.begin(), messages.end(),
                                      [](const Message& message) { return message.mail.unread; });

    std::string body;
    body += "<div class=\"toolbar\">"
            "<form method=\"post\" action=\"/checkmail\">"
            "<input type=\"submit\" id=\"checkmailbutton\" value=\"Check Mail\"></form>"
            "<span class=\"note\">";
    body += std::to_string(messages.size()) + " messages, " + std::to_string(unread) + " unread, " +
            std::to_string(mailbox.waitingCount()) + " on the way";
    body += "</span></div>\n"
            "<form id=\"messageform\" method=\"post\" action=\"/delete\">\n"
            "<div class=\"toolbar\"><input type=\"submit\" id=\"deletetop\" value=\"Delete\"></div>\n"
            "<table class=\"messages\">\n"
            "<tr class=\"heading\"><th class=\"check\"></th><th class=\"sender\">From</th>"
            "<th class=\"subject\">Subject</th><th class=\"date\">Date</th></tr>\n";
    int position = 0;
    for (const Message& message : messages) {
        const std::string n = std::to_string(position++);
        const std::string id = std::to_string(message.id);
        body += message.mail.unread ? "<tr class=\"msgnew\">" : "<tr class=\"msgold\">";
        body += "<td class=\"check\"><input type=\"checkbox\" id=\"folderviewmsg" + n +
                "checkbox\" name=\"mid\" value=\"" + id + "\"></td>";
        body += "<td>" + shownSender(message.mail) + "</td>";
        body += "<td class=\"subject\"><a id=\"folderviewmsg" + n + "\" href=\"/read?mid=" + id + "\">" +
                escapeHtml(message.mail.title) + " </a></td>";
        body += "<td class=\"date\">" + escapeHtml(message.mail.date) + "</td></tr>\n";
    }
    if (messages.empty())
        body += "<tr class=\"empty\"><td colspan=\"4\">No messages.</td></tr>\n";
    body += "</table>\n</form>\n";
    return page("Demo Mail - Inbox", body);
}

std::string contactsPage(const Mailbox& mailbox)
{
    std::string body = "<div class=\"content\">\n<h3>Contacts</h3>\n";
    for (const std::string& name : mailbox.contacts())
        body += "<div class=\"contact\"><span class=\"contactname\">" + escapeHtml(name) + "<br></span></div>\n";
    body += "</div>\n";
    return page("Demo Mail - Contacts", body);
}

std::string messagePage(const Message& message)
{
    const Mail& mail = message.mail;
    std::string body = "<div class=\"content\">\n<table class=\"header\">\n";
    body += "<tr><td class=\"label\">From:</td><td class=\"value\">" + escapeHtml(mail.sender) + "</td></tr>\n";
    body += "<tr><td class=\"label\">Subject:</td><td class=\"value\">" + escapeHtml(mail.title) + "</td></tr>\n";
    body += "<tr><td class=\"label\">Date:</td><td class=\"value\">" + escapeHtml(mail.date) + "</td></tr>\n</table>\n";
    body += "<p>" + escapeHtml(mail.body) + "</p>\n";
    body += "<p><a href=\"/inbox\">Back to the inbox</a></p>\n</div>\n";
    return page("Demo Mail - " + mail.title, body);
}

// Unlike the HTML inbox, this text tells each message's kind, so a reader can check whether spam
// or wanted mail was deleted.
std::string mailboxText(const Mailbox& mailbox)
{
    std::string out;
    for (const Message& message : mailbox.messages()) {
        out += std::to_string(message.id);
        out += message.mail.unread ? "\tnew" : "\told";
        out += message.mail.kind == MailKind::Spam ? "\tspam\t" : "\twanted\t";
        // Escaping keeps a TAB or line break in a sender or title from adding a column or a line,
        // so each message line has exactly five fields.
        out += text::escapeText(message.mail.sender);
        out += '\t';
        out += text::escapeText(message.mail.title);
        out += '\n';
    }
    // Written even for an empty inbox, where it is the only line. Its first field is a word and
    // not a number, which tells it from the message lines.
    out += "waiting\t" + std::to_string(mailbox.waitingCount()) + "\n";
    return out;
}

} // namespace quellix::demo
