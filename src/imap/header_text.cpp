// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/header_text.h"

#include "imap/encoded_words.h"
#include "text/ascii_case.h"

#include <libetpan/libetpan.h>

#include <algorithm>
#include <memory>

namespace quellix::imap {
namespace {

bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

// The field's value on one line: a line break (CR LF, or LF alone) that a blank follows is the
// folding of a long line and goes; the blank stays. A line break anywhere else is no folding
// and stays too. The blanks after the field's colon and the line end closing the field are not
// part of the value.
std::string unfolded(std::string_view field)
{
    std::string value;
    value.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const std::size_t breakLength = field.substr(i, 2) == "\r\n" ? 2 : field[i] == '\n' ? 1 : 0;
        if (breakLength > 0 && i + breakLength < field.size() && isBlank(field[i + breakLength])) {
            i += breakLength - 1;
            continue;
        }
        value += field[i];
    }
    const std::size_t first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    value.erase(value.find_last_not_of(" \t\r\n") + 1);
    value.erase(0, first);
    return value;
}

// The text as a webmail page's markup holds it, where the title scanner reads it.
std::string asPageText(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// What stands for a mailbox: its display name decoded, or its address when it has no name.
// An "address" without '@' is libetpan's reading of words that hold no address at all
// ("From: Spammer Name" reads as the address "SpammerName"): nothing then.
std::string mailboxText(const mailimf_mailbox& mailbox)
{
    if (mailbox.mb_display_name != nullptr) {
        std::string name = decodeEncodedWords(mailbox.mb_display_name);
        if (name.find_first_not_of(" \t") != std::string::npos)
            return name;
    }
    const std::string_view address = mailbox.mb_addr_spec != nullptr ? mailbox.mb_addr_spec : "";
    return address.find('@') == std::string_view::npos ? std::string() : std::string(address);
}

// The sender the address list names: its first mailbox, also when that stands in a group
// ("Team: ann@example.org, bob@example.org;"); a group without mailboxes ("Undisclosed
// recipients:;") by its name. Empty when the list names none of these.
std::string firstSender(const mailimf_address_list& list)
{
    for (clistiter* it = clist_begin(list.ad_list); it != nullptr; it = clist_next(it)) {
        const auto* address = static_cast<const mailimf_address*>(clist_content(it));
        if (address->ad_type == MAILIMF_ADDRESS_MAILBOX)
            return mailboxText(*address->ad_data.ad_mailbox);
        const mailimf_group& group = *address->ad_data.ad_group;
        if (group.grp_mb_list != nullptr && clist_begin(group.grp_mb_list->mb_list) != nullptr)
            return mailboxText(
                *static_cast<const mailimf_mailbox*>(clist_content(clist_begin(group.grp_mb_list->mb_list))));
        if (group.grp_display_name != nullptr)
            return decodeEncodedWords(group.grp_display_name);
    }
    return {};
}

bool isAtomText(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// libetpan reads much that is no address as one ("<<<@@@>>>" as "<<@@@"): only a local part
// of atoms or one quoted string, '@', and a domain of letters, digits, '-' and dots passes.
bool isAddress(std::string_view address) noexcept
{
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size())
        return false;
    const std::string_view local = address.substr(0, at);
    const std::string_view domain = address.substr(at + 1);
    const bool quoted = local.size() >= 2 && local.front() == '"' && local.back() == '"';
    if (!quoted && !std::all_of(local.begin(), local.end(), [](char c) { return isAtomText(c) || c == '.'; }))
        return false;
    if (domain.front() == '.' || domain.back() == '.')
        return false;
    return std::all_of(domain.begin(), domain.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

using AddressList = std::unique_ptr<mailimf_address_list, decltype(&mailimf_address_list_free)>;

// The field's value read as a list of addresses; null when libetpan cannot read it.
AddressList parsedAddressList(const std::string& value)
{
    std::size_t index = 0;
    mailimf_address_list* parsed = nullptr;
    if (value.empty() || mailimf_address_list_parse(value.data(), value.size(), &index, &parsed) != MAILIMF_NO_ERROR)
        return AddressList(nullptr, &mailimf_address_list_free);
    return AddressList(parsed, &mailimf_address_list_free);
}

} // namespace

std::string titleFromSubject(std::string_view subjectField)
{
    return text::lowerAscii(asPageText(decodeEncodedWords(unfolded(subjectField))));
}

std::string senderFromFrom(std::string_view fromField)
{
    const std::string value = unfolded(fromField);
    if (value.empty())
        return {};
    const AddressList list = parsedAddressList(value);
    std::string sender = list ? firstSender(*list) : std::string();
    // A field that names no one readably is shown as it stands, as a webmail page shows it, so
    // that a sender rule can still be made for it.
    if (sender.empty())
        sender = decodeEncodedWords(value);
    return asPageText(sender);
}

std::string senderAddressFromFrom(std::string_view fromField)
{
    const AddressList list = parsedAddressList(unfolded(fromField));
    if (!list)
        return {};
    clistiter* first = clist_begin(list->ad_list);
    if (first == nullptr)
        return {};
    const auto* address = static_cast<const mailimf_address*>(clist_content(first));
    // A group's members are whoever its sender chose to list: none of them is the sender.
    if (address->ad_type != MAILIMF_ADDRESS_MAILBOX)
        return {};
    const char* mailboxAddress = address->ad_data.ad_mailbox->mb_addr_spec;
    const std::string_view text = mailboxAddress != nullptr ? mailboxAddress : "";
    return isAddress(text) ? std::string(text) : std::string();
}

} // namespace quellix::imap
