// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/demo_site.h"

#include "demo/mailbox_pages.h"
#include "text/ascii_case.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::demo {

namespace {

// Turns one parsed request into one response; the only state it works on is the mailbox it is
// handed. respond() first checks where anything but a GET comes from, then matches the path, then
// the method, and passes /read and /delete to helpers that get their ids through messageIds(). A
// request answered with an error leaves the mailbox as it was.
constexpr std::string_view kHtml = "text/html; charset=utf-8";

HttpResponse ok(std::string_view contentType, std::string body)
{
    HttpResponse response;
    response.contentType = std::string(contentType);
    response.body = std::move(body);
    return response;
}

// After a form post the browser is sent to the inbox with a GET, so reloading the page it
// then shows never posts the form again.
HttpResponse toInbox()
{
    HttpResponse response;
    response.status = 303;
    response.location = "/inbox";
    return response;
}

HttpResponse wrongMethod(std::string_view allowed)
{
    HttpResponse response = errorResponse(405);
    response.allow = std::string(allowed);
    return response;
}

// The whole text has to be a positive decimal int. from_chars skips no blanks, takes no plus sign
// and reports overflow, and the check of `end` refuses leftovers: "12" gives 12, while "12x", "0"
// and "-3" give nullopt.
std::optional<int> parseMessageId(std::string_view text)
{
    int id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || id <= 0)
        return std::nullopt;
    return id;
}

// The ids of the "mid" fields of a form; nullopt when the form or an id is malformed.
std::optional<std::vector<int>> messageIds(std::string_view form)
{
    const auto fields = parseForm(form);
    if (!fields)
        return std::nullopt;
    std::vector<int> ids;
    for (const auto& [name, value] : *fields) {
        // Other fields are passed over, but parseForm() has decoded them by now, so a bad escape
        // in any of them still refuses the form.
        if (name != "mid")
            continue;
        const auto id = parseMessageId(value);
        if (!id)
            return std::nullopt;
        ids.push_back(*id);
    }
    return ids;
}

HttpResponse readMessage(const HttpRequest& request, Mailbox& mailbox)
{
    const auto ids = messageIds(request.query);
    if (!ids || ids->size() != 1)
        return errorResponse(400);
    // Marking comes before find(), which returns a copy: the other way round the page would be
    // built from a message still unread. An unknown id marks nothing and ends in the 404 below.
    mailbox.markRead(ids->front());
    const auto message = mailbox.find(ids->front());
    if (!message)
        return errorResponse(404);
    return ok(kHtml, messagePage(*message));
}

HttpResponse deleteMessages(const HttpRequest& request, Mailbox& mailbox)
{
    // An empty body holds no form, so its type does not matter; it names no ids, deletes nothing
    // and still leads to the inbox.
    if (!request.body.empty() && request.contentType != "application/x-www-form-urlencoded")
        return errorResponse(415);
    // All ids are parsed before any message goes, so one bad id among good ones deletes nothing.
    const auto ids = messageIds(request.body);
    if (!ids)
        return errorResponse(400);
    mailbox.remove(*ids);
    return toInbox();
}

// Whether `request` comes from a page of the site on 127.0.0.1:`port`. A client that is no
// browser sends no Origin; its Host still has to name the site.
bool comesFromOwnPages(const HttpRequest& request, std::uint16_t port)
{
    const std::string portText = ":" + std::to_string(port);
    const auto isOwnAddress = [&](std::string_view address) {
        return text::equalsIgnoringAsciiCase(address, "127.0.0.1" + portText) ||
               text::equalsIgnoringAsciiCase(address, "localhost" + portText);
    };
    if (!request.host || !isOwnAddress(*request.host))
        return false;
    if (!request.origin)
        return true;
    const std::string_view origin = *request.origin;
    return origin.starts_with("http://") && isOwnAddress(origin.substr(7));
}

HttpResponse refusedChange()
{
    HttpResponse response = errorResponse(403);
    response.body = "403 Forbidden: the demo mailbox takes changes from its own pages only\n";
    return response;
}

} // namespace

HttpResponse respond(const HttpRequest& request, Mailbox& mailbox, std::uint16_t port)
{
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    const std::string& path = request.path;
    // This stands before the path is looked at, so a foreign POST gets 403 even for an address
    // that does not exist.
    if (!get && !comesFromOwnPages(request, port))
        return refusedChange();

    if (path == "/" || path == "/inbox" || path == "/addressbook" || path == "/read" || path == "/mailbox.txt") {
        if (!get)
            return wrongMethod("GET");
        if (path == "/")
            return ok(kHtml, indexPage());
        if (path == "/inbox")
            return ok(kHtml, inboxPage(mailbox));
        if (path == "/addressbook")
            return ok(kHtml, contactsPage(mailbox));
        if (path == "/read")
            return readMessage(request, mailbox);
        return ok("text/plain; charset=utf-8", mailboxText(mailbox));
    }
    if (path == "/checkmail" || path == "/delete") {
        if (!post)
            return wrongMethod("POST");
        if (path == "/delete")
            return deleteMessages(request, mailbox);
        mailbox.checkMail();
        return toInbox();
    }
    return errorResponse(404);
}

} // namespace quellix::demo
