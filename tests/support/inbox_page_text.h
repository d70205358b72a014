// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quellix::test {

// An inbox page as the browser host gives its text: one message row per (sender, title), the
// first unread and the others read, each with its checkbox, its sender cell and its title
// anchor as the webmail writes them.
inline std::string inboxPageText(const std::vector<std::pair<std::string, std::string>>& messages)
{
    std::string page = "<HEAD></HEAD><BODY><TABLE><TBODY>";
    for (std::size_t n = 0; n < messages.size(); ++n) {
        const std::string id = "folderviewmsg" + std::to_string(n);
        page += n == 0 ? "<TR class=msgnew>" : "<TR class=msgold>";
        page += "<TD class=c><INPUT id=" + id + "checkbox type=checkbox></TD><TD>" + messages[n].first + "</TD>";
        page += "<TD class=s><A id=" + id + " href=\"/m" + std::to_string(n) + "\">" + messages[n].second +
                " </A></TD></TR>";
    }
    return page + "</TBODY></TABLE></BODY>\r\n";
}

} // namespace quellix::test
