// SPDX-License-Identifier: GPL-3.0-or-later
#include "inbox_page_generator.h"

#include "support/roundcube_page_text.h"
#include "text/html_text.h"

#include <array>
#include <random>
#include <string_view>

namespace quellix::bench {
namespace {

// Builds benchmark inputs as plain strings: messages and rule entries are drawn at random from
// three small vocabularies, and two page writers turn a message vector into HTML by appending row
// after row. The writers draw nothing at random; read marks, dates and sizes follow from the row
// number, so equal messages give equal pages. Each random function owns a generator started from
// its seed, so calls share no state and their order does not matter. Within one function the
// number and order of draws fix the result, and one more draw changes everything after it.
constexpr std::array<std::string_view, 40> kWords{
    "cheap",  "offer",   "meeting", "invoice", "your",    "account", "winner", "lunch",    "report", "free",
    "pills",  "weekly",  "update",  "project", "urgent",  "prize",   "friday", "minutes",  "loan",   "approved",
    "photos", "holiday", "team",    "deal",    "limited", "time",    "review", "budget",   "crypto", "bonus",
    "click",  "here",    "dinner",  "plans",   "order",   "shipped", "verify", "password", "agenda", "notes"};
// 16 first and 16 last names make 256 full names, so senders can repeat on a page of 200. They
// hold plain letters only, which the address made from them and the unescaped classic page count
// on.
constexpr std::array<std::string_view, 16> kFirstNames{"Ann",  "Bob", "Carl", "Dana", "Eve", "Frank", "Gina", "Hugo",
                                                       "Ines", "Jon", "Kay",  "Lars", "Mia", "Nils",  "Olga", "Piet"};
constexpr std::array<std::string_view, 16> kLastNames{"Lee",  "Smith", "Ode",   "Berg", "Stone", "Moss",
                                                      "Park", "Vance", "Roth",  "Kale", "Dunn",  "Frey",
                                                      "Hart", "Lund",  "Marsh", "Quist"};

// The view returned points into a string literal, so it outlives the call; callers copy it into a
// string to join it.
template <typename Array>
std::string_view pick(const Array& items, std::mt19937& random)
{
    // Both bounds are inclusive, hence size() - 1; an empty array would wrap that to a huge index.
    // How a range is drawn from the generator's numbers is left to the standard library, so equal
    // bytes for a seed are assured only with the same one.
    return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random)];
}

// Shifts the first letter within ASCII, so "offer" becomes "Offer". The word must be non-empty and
// start with a to z.
std::string capitalized(std::string_view word)
{
    std::string text(word);
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// What the elastic page's script does for the gestures a check makes, as Roundcube's list
// does them; `rcmail.command` is what the page's controls call. Its server answers a delete
// at once, with Roundcube's confirmation notice.
constexpr std::string_view kElasticListScript = R"(<script>
var rcmail = {
  shownSelected: function () {
    return Array.prototype.filter.call(document.querySelectorAll('#messagelist tr.message.selected'),
                                       function (row) { return row.style.display !== 'none'; });
  },
  deleteControl: function () { return document.querySelector("a[onclick*=\"command('delete'\"]"); },
  command: function (name, arg, link) {
    if (link && link.classList.contains('disabled'))
      return false;
    if (name === 'delete') {
      this.shownSelected().forEach(function (row) { row.style.display = 'none'; });
      this.deleteControl().classList.add('disabled');
      var notice = document.createElement('div');
      notice.className = 'confirmation content';
      notice.textContent = 'Message(s) moved to Trash successfully.';
      document.getElementById('messagestack').appendChild(notice);
    }
    return false;
  }
};
document.getElementById('messagelist').addEventListener('click', function (event) {
  var box = event.target;
  if (!box.matches('td.selection > input'))
    return;
  var row = box.closest('tr');
  row.classList.toggle('selected', box.checked);
  row.setAttribute('aria-selected', box.checked ? 'true' : 'false');
  rcmail.deleteControl().classList.toggle('disabled', rcmail.shownSelected().length === 0);
});
</script>
)";

} // namespace

std::string generateRoundcubeElasticPage(const std::vector<GeneratedMessage>& messages)
{
    // The script finds these parts by id, class and onclick text, so the two must change together.
    // Delete starts disabled because no row is selected yet.
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<title>Roundcube Webmail :: Inbox</title>"
        "<link rel=\"stylesheet\" href=\"skins/elastic/styles/styles.min.css\"></head>\n"
        "<body class=\"task-mail action-none\"><div id=\"messagestack\"></div>\n"
        "<div id=\"toolbar\" role=\"toolbar\">"
        "<a class=\"button refresh\" href=\"#\" onclick=\"return rcmail.command('checkmail','',this,event)\">Refresh</a>"
        "<a class=\"button delete disabled\" href=\"#\" onclick=\"return rcmail.command('delete','',this,event)\">Delete</a>"
        "</div>\n<table id=\"messagelist-fixedcopy\" class=\"listing messagelist\"><thead><tr>"
        "<th class=\"selection\"></th><th class=\"subject\">Subject</th><th class=\"flags\"></th></tr></thead></table>\n"
        "<table id=\"messagelist\" class=\"listing messagelist sortheader fixedheader withselection\">"
        "<thead><tr><th class=\"selection\"></th><th class=\"subject\">Subject</th><th class=\"flags\"></th></tr></thead>"
        "<tbody>\n";
    // Here n is the place on the page and index the message: of 50 messages, row 0 shows index 49
    // with UID 50, and the last row shows index 0 with UID 1.
    for (std::size_t n = 0; n < messages.size(); ++n) {
        // Newest first, as the list shows them.
        const std::size_t index = messages.size() - 1 - n;
        const std::string uid = std::to_string(index + 1);
        const std::string sender = text::escapeHtml(messages[index].sender);
        // Taken from the raw sender, not the escaped one. Setting bit 0x20 lowers ASCII letters,
        // so "Ann Lee" gives "ann.lee".
        std::string address = messages[index].sender;
        for (char& ch : address)
            ch = ch == ' ' ? '.' : static_cast<char>(ch | 0x20);
        // Row id and link carry the same UID. Every third row, from the first, is unread; days run
        // 1 to 28 and start over, so each date exists. The checkbox must stay a direct child of
        // its cell, or the script ignores the click.
        page +=
            "<tr id=\"" + test::roundcubeRowId(static_cast<unsigned>(index + 1)) + "\" class=\"message" +
            (n % 3 ? "" : " unread") +
            "\"><td class=\"selection\"><input type=\"checkbox\" tabindex=\"-1\"></td>"
            "<td class=\"subject\"><span class=\"fromto skip-on-drag\"><span class=\"adr\"><span title=\"" +
            address + "@example.org\" class=\"rcmContactAddress\">" + sender +
            "</span></span></span>"
            "<span class=\"date skip-on-drag\">2026-12-" +
            std::to_string(1 + n % 28) +
            " 09:30</span>"
            "<span class=\"size skip-on-drag\">" +
            std::to_string(2 + n % 90) +
            " KB</span>"
            "<span class=\"subject\"><span class=\"msgicon status\"></span><a href=\"./?_task=mail&amp;_mbox=INBOX&amp;_uid=" +
            uid + "&amp;_action=show\" tabindex=\"-1\"><span>" + text::escapeHtml(messages[index].title) +
            "</span></a></span></td><td class=\"flags\"><span class=\"flag\"><span class=\"unflagged\" "
            "title=\"Not Flagged\"></span></span><span class=\"attachment\">&nbsp;</span></td></tr>\n";
    }
    page += "</tbody></table>\n";
    // Must follow the table: the script looks up the list as soon as it runs, to attach its click
    // handler.
    page += kElasticListScript;
    page += "</body></html>\n";
    return page;
}

std::vector<GeneratedMessage> generateMessages(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<GeneratedMessage> messages;
    messages.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        GeneratedMessage message;
        message.sender = std::string(pick(kFirstNames, random)) + " " + std::string(pick(kLastNames, random));
        // The count includes the first word, so 3 means the capitalized one and two more from the
        // loop.
        const int words = std::uniform_int_distribution<int>(3, 8)(random);
        message.title = capitalized(pick(kWords, random));
        for (int w = 1; w < words; ++w)
            message.title += " " + std::string(pick(kWords, random));
        messages.push_back(std::move(message));
    }
    return messages;
}

std::string generateInboxPage(const std::vector<GeneratedMessage>& messages)
{
    std::string page = "<HEAD><TITLE>Inbox</TITLE><STYLE>td { padding: 2px; }</STYLE></HEAD>\r\n"
                       "<BODY><DIV id=toolbar><INPUT id=checkmailbutton type=button value=\"Check Mail\">"
                       "<INPUT id=deletetop type=submit value=Delete></DIV>\r\n"
                       "<FORM id=messageform method=post action=/delete><TABLE id=datatable><TBODY>\r\n";
    // Unlike the Roundcube page, rows keep the vector's order, and ids count from 0.
    for (std::size_t n = 0; n < messages.size(); ++n) {
        // The title link has this id and its row's checkbox the same with "checkbox" added, as in
        // folderviewmsg0checkbox, which the click benchmark presses.
        const std::string id = "folderviewmsg" + std::to_string(n);
        const std::string number = std::to_string(n);
        // Rows as a classic webmail serves them: every cell but the sender's carries
        // attributes, and the title link carries the message's long address.
        page += n % 3 ? "<TR class=msgold>" : "<TR class=msgnew>";
        // The value repeats the MsgId in the row's title link, so both name one message.
        page += "<TD class=checkcell width=\"1%\"><INPUT id=" + id +
                "checkbox type=checkbox "
                "name=mid value=\"1_" +
                number + "_AKLmZ0sAAAm" + number +
                "Q2fEgQjGsNU\" "
                "title=\"Select message\"></TD>";
        page += "<TD class=flagcell><SPAN class=\"icon flag\" title=\"Flag this message\"></SPAN></TD>";
        // Sender and title go in unescaped, which suits the generated letters and spaces; a < or &
        // would be read as markup.
        page += "<TD>" + messages[n].sender + "</TD>";
        page += "<TD class=subject nowrap><A id=" + id + " title=\"" + messages[n].title +
                "\" href=\"/ym/ShowLetter?box=Inbox&amp;MsgId=1_" + number + "_AKLmZ0sAAAm" + number +
                "Q2fEgQjGsNU&amp;bodyPart=&amp;sort=date&amp;order=down"
                "&amp;startMid=0&amp;.rand=" +
                std::to_string(1000000 + n * 7919) + "\">" + messages[n].title + " </A></TD>";
        page += "<TD class=date nowrap>Mon, Dec " + std::to_string(1 + n % 28) + ", 2026</TD>";
        page += "<TD class=size align=right>" + std::to_string(2 + n % 90) + "k</TD></TR>\r\n";
    }
    page += "</TBODY></TABLE></FORM>\r\n<DIV id=contacts>";
    // At most 20 names, fewer on a shorter page, repeated outside the message table.
    for (std::size_t n = 0; n < 20 && n < messages.size(); ++n)
        page += "<SPAN class=contactname>" + messages[n].sender + "<BR></SPAN>";
    page += "</DIV></BODY>\r\n";
    return page;
}

RuleLists generateRuleLists(std::size_t perList, unsigned seed)
{
    // One generator serves the four lists in turn, so a different perList also changes the entries
    // of the later lists.
    std::mt19937 random(seed);
    RuleLists lists;
    for (const RuleListId id : kAllRuleLists) {
        const bool senders = id == RuleListId::Friends || id == RuleListId::NotFriends;
        RuleList& list = lists[id];
        for (std::size_t i = 0; i < perList; ++i) {
            // Even entries are exact, so an odd perList gives one exact entry more: 5 makes 3
            // exact and 2 contains.
            const bool exact = i % 2 == 0;
            std::string text;
            // Entries 0, 20, 40 and so on are plain names; the others get a suffix such as "-7",
            // which no generated sender has. For titles, exact entries have three words, the
            // shortest title length. Contains entries have two, with an "x" added unless i divides
            // by 5: entry 5 can occur in a title, entry 7 cannot, as no vocabulary word holds an
            // x.
            if (senders) // most listed senders never write in this inbox, as in life
                text = std::string(pick(kFirstNames, random)) + " " + std::string(pick(kLastNames, random)) +
                       (i % 20 == 0 ? "" : "-" + std::to_string(i));
            else
                text = std::string(pick(kWords, random)) + " " + std::string(pick(kWords, random)) +
                       (exact ? " " + std::string(pick(kWords, random)) : std::string(i % 5 ? "x" : ""));
            list.push_back({std::move(text), exact});
        }
    }
    return lists;
}

} // namespace quellix::bench
