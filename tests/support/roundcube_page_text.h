// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mailpage/layout_file.h"
#include "mailpage/site_layout.h"
#include "support/file_contents.h"
#include "text/html_text.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Roundcube 1.6's inbox in the text form the browser host gives of a page, and the two
// layouts shipped for it, for tests and benchmarks that read such pages without a browser.
namespace quellix::test {

enum class RoundcubeSkin { Elastic, Larry };

// The layout shipped for the skin, as share/quellix/layouts holds it (the including target
// defines QUELLIX_SHIPPED_LAYOUTS as that folder).
inline mailpage::SiteLayout roundcubeLayout(RoundcubeSkin skin)
{
    const std::string name = skin == RoundcubeSkin::Elastic ? "roundcube-elastic" : "roundcube-larry";
    return mailpage::parseLayoutFile(fileContents(std::string(QUELLIX_SHIPPED_LAYOUTS) + "/" + name + ".json"), name);
}

// Text as the text form writes it between tags: & < > and the no-break space escaped.
inline std::string pageTextForm(std::string_view text)
{
    std::string out;
    for (std::size_t n = 0; n < text.size(); ++n) {
        if (text.substr(n).starts_with("\xC2\xA0")) {
            out += "&nbsp;";
            ++n;
        } else if (text[n] == '&') {
            out += "&amp;";
        } else if (text[n] == '<') {
            out += "&lt;";
        } else if (text[n] == '>') {
            out += "&gt;";
        } else {
            out += text[n];
        }
    }
    return out;
}

// An attribute value as the text form writes it: bare when simple, else quoted with & " < >
// escaped.
inline std::string attributeTextForm(std::string_view value)
{
    const bool simple = !value.empty() && value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                                  "0123456789._-") == std::string_view::npos;
    if (simple)
        return std::string(value);
    return "\"" + text::escapeHtml(value) + "\"";
}

// Roundcube's row id for a message: "rcmrow" and the UID's decimal digits in unpadded
// base64url (20 gives "rcmrowMjA").
inline std::string roundcubeRowId(unsigned uid)
{
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const std::string digits = std::to_string(uid);
    std::string id = "rcmrow";
    for (std::size_t n = 0; n < digits.size(); n += 3) {
        const std::size_t got = std::min<std::size_t>(3, digits.size() - n);
        unsigned bits = 0;
        for (std::size_t k = 0; k < 3; ++k)
            bits = (bits << 8) | (k < got ? static_cast<unsigned char>(digits[n + k]) : 0u);
        for (std::size_t k = 0; k < got + 1; ++k)
            id += alphabet[(bits >> (18 - 6 * k)) & 63];
    }
    return id;
}

struct RoundcubeMessage {
    unsigned uid;
    std::string name;    // the sender's display name (or address) as shown, plain text
    std::string address; // the From address
    std::string subject; // plain text
    bool unread = false;
};

// One message row in the skin's shape, its texts written in the text form.
inline std::string roundcubeRow(RoundcubeSkin skin, const RoundcubeMessage& m)
{
    const std::string sender = "<SPAN class=adr><SPAN title=" + attributeTextForm(m.address) +
                               " class=rcmContactAddress>" + pageTextForm(m.name) + "</SPAN></SPAN>";
    const std::string subject =
        "<A href=" + attributeTextForm("/?_task=mail&_mbox=INBOX&_uid=" + std::to_string(m.uid) + "&_action=show") +
        " tabindex=-1><SPAN>" + pageTextForm(m.subject) + "</SPAN></A>";
    std::string row = "<TR id=" + roundcubeRowId(m.uid) +
                      " class=" + attributeTextForm(m.unread ? "message unread" : "message") + ">";
    if (skin == RoundcubeSkin::Elastic) {
        row += "<TD class=selection><INPUT type=checkbox tabindex=-1></TD><TD class=subject><SPAN class=\"fromto "
               "skip-on-drag\">" +
               sender +
               "</SPAN><SPAN class=\"date skip-on-drag\">2026-12-14 09:04</SPAN>"
               "<SPAN class=subject><SPAN class=\"msgicon status\" title=\"\"></SPAN>" +
               subject + "</SPAN></TD><TD class=flags><SPAN class=attachment>&nbsp;</SPAN></TD>";
    } else {
        row += "<TD class=threads></TD><TD class=subject><SPAN class=msgicon></SPAN>" + subject +
               "</TD><TD class=status></TD><TD class=fromto>" + sender + "</TD><TD class=date>2026-12-14 09:04</TD>";
    }
    return row + "</TR>";
}

// Where a skin's page text puts its rows: the part before them and the part after them.
struct RoundcubePageFrame {
    std::string before;
    std::string after;
};

inline RoundcubePageFrame roundcubePageFrame(RoundcubeSkin skin)
{
    const bool elastic = skin == RoundcubeSkin::Elastic;
    const std::string folder = elastic ? "elastic" : "larry";
    return {"<HEAD><TITLE>Roundcube Webmail :: Inbox</TITLE><LINK rel=stylesheet href=\"skins/" + folder +
                "/styles/styles.min.css?s=1\"></HEAD>" +
                std::string(elastic ? "<BODY class=\"task-mail action-none\">" : "<BODY class=minwidth>") +
                "<DIV id=layout>"
                "<A href=\"#\" onclick=\"return rcmail.command('checkmail','',this,event)\" id=rcmbtn108>Refresh</A>"
                "<A href=\"#\" class=\"delete disabled\" onclick=\"return rcmail.command('delete','',this,event)\" "
                "id=rcmbtn120>Delete</A><DIV id=messagestack></DIV>"
                "<TABLE id=messagelist-fixedcopy class=\"listing messagelist fixedcopy\"><THEAD><TR><TH>Subject</TH>"
                "</TR></THEAD></TABLE><TABLE id=messagelist class=\"listing messagelist\"><THEAD><TR><TH>Subject"
                "</TH></TR></THEAD><TBODY>",
            "</TBODY></TABLE></DIV></BODY>\r\n"};
}

// A whole inbox page of the skin holding these messages, in order.
inline std::string roundcubeInboxText(RoundcubeSkin skin, const std::vector<RoundcubeMessage>& messages)
{
    const RoundcubePageFrame frame = roundcubePageFrame(skin);
    std::string page = frame.before;
    for (const RoundcubeMessage& message : messages)
        page += roundcubeRow(skin, message);
    return page + frame.after;
}

// The sign-in page a signed-out session is sent to.
inline std::string roundcubeLoginText(RoundcubeSkin skin)
{
    const std::string folder = skin == RoundcubeSkin::Elastic ? "elastic" : "larry";
    return "<HEAD><LINK rel=stylesheet href=\"skins/" + folder +
           "/styles/styles.min.css?s=1\"></HEAD>"
           "<BODY class=\"task-login action-none\"><FORM name=login-form method=post action=\"./?_task=login\">"
           "<INPUT type=hidden name=_token value=abc><INPUT name=_user id=rcmloginuser required=\"\">"
           "<INPUT name=_pass id=rcmloginpwd type=password></FORM></BODY>\r\n";
}

} // namespace quellix::test
