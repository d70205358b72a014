// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/http_message.h"

#include "text/ascii_case.h"
#include "text/hex_digit.h"

#include <algorithm>

namespace quellix::demo {

namespace {

// Reads a request out of raw bytes, splits form text into fields and writes responses back as
// bytes. RequestReader::feed() gathers bytes until endOfHead() finds the empty line, has
// parseHead() fill the request and the body length, then waits for that many body bytes. Any
// breach of the rules goes through fail(), whose status a caller can hand to errorResponse() and
// serializeResponse(). Complete and Failed are final, so a reader serves one request and is not
// used again. parseForm() works separately, on a query or body already taken from a request.
std::string_view reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The position just past the first empty line (the one that ends the head), or npos while it
// has not come. Lines end in CR LF; a bare LF is accepted as well.
std::size_t endOfHead(std::string_view bytes)
{
    std::size_t lineStart = 0;
    for (;;) {
        const std::size_t lf = bytes.find('\n', lineStart);
        if (lf == std::string_view::npos)
            return std::string_view::npos;
        const std::size_t length = lf - lineStart;
        // A line of no length, or holding just the CR, is the empty one. In "GET /
        // HTTP/1.1\r\n\r\n" the first LF is at 15 and the second at 17, so the result is 18, where
        // a body would begin.
        if (length == 0 || (length == 1 && bytes[lineStart] == '\r'))
            return lf + 1;
        lineStart = lf + 1;
    }
}

std::optional<std::string> decodeFormText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // An escape needs two more characters: "%41" passes with i = 0 and size 3, while "%4"
            // fails.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = text::hexDigitValue(text[i + 1]);
            const int low = text::hexDigitValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // For "%41" this is 4 * 16 + 1 = 65, the letter A. The result is a byte, not a
            // character: text in UTF-8 comes together from several escapes, and its validity is
            // not checked here.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string serializeResponse(const HttpResponse& response)
{
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + ' ';
    out += reasonPhrase(response.status);
    out += "\r\n";
    if (!response.contentType.empty())
        out += "Content-Type: " + response.contentType + "\r\n";
    if (!response.location.empty())
        out += "Location: " + response.location + "\r\n";
    if (!response.allow.empty())
        out += "Allow: " + response.allow + "\r\n";
    // The length counts bytes, not characters, and is sent for an empty body too, as in a
    // redirect, where it is 0.
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    out += response.body;
    return out;
}

HttpResponse errorResponse(int status)
{
    HttpResponse response;
    response.status = status;
    response.contentType = "text/plain; charset=utf-8";
    response.body = std::to_string(status) + ' ' + std::string(reasonPhrase(status)) + '\n';
    return response;
}

// Returns the new state so that callers can write `return fail(...)`. Clearing the buffer leaves
// the views parseHead() holds into it dangling, so nothing may read them after this call. Fields
// of the request set before the failure stay set.
RequestReader::State RequestReader::fail(int status)
{
    failureStatus_ = status;
    state_ = State::Failed;
    buffer_.clear();
    return state_;
}

RequestReader::State RequestReader::feed(std::string_view bytes)
{
    if (state_ != State::Incomplete)
        return state_;
    buffer_.append(bytes);
    // Zero means that the head has not been read yet. It cannot be a real position, since
    // endOfHead() returns at least 1 when it finds the end.
    if (bodyStart_ == 0) {
        const std::size_t end = endOfHead(buffer_);
        if (end == std::string::npos) {
            // A head that has not ended within the bound never will, as far as we care.
            return buffer_.size() > kMaxHeadBytes ? fail(431) : state_;
        }
        // Tested on the head alone, because the buffer may already hold part of the body. A head
        // of exactly kMaxHeadBytes still passes.
        if (end > kMaxHeadBytes)
            return fail(431);
        if (parseHead(std::string_view(buffer_).substr(0, end)) == State::Failed)
            return state_;
        bodyStart_ = end;
    }
    // The head's end lies within the buffer, so the subtraction cannot wrap. With no
    // Content-Length the body length is 0 and the request is complete at once.
    if (buffer_.size() - bodyStart_ < bodyLength_)
        return state_;
    // Taking just bodyLength_ bytes is what drops anything sent after the request.
    request_.body = buffer_.substr(bodyStart_, bodyLength_);
    buffer_.clear();
    state_ = State::Complete;
    return state_;
}

// Fills request_ and bodyLength_ from a head that includes its closing empty line. On success it
// returns the state unchanged, still Incomplete, as feed() alone decides when the body is there.
RequestReader::State RequestReader::parseHead(std::string_view head)
{
    std::vector<std::string_view> lines;
    while (!head.empty()) {
        const std::size_t lf = head.find('\n');
        std::string_view line = head.substr(0, lf);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            lines.push_back(line);
        head.remove_prefix(lf == std::string_view::npos ? head.size() : lf + 1);
    }
    // Happens when the connection opens with an empty line, which endOfHead() takes for a whole
    // head.
    if (lines.empty())
        return fail(400);

    // The request line: method, target, version, one blank between them.
    const std::string_view requestLine = lines.front();
    const std::size_t firstBlank = requestLine.find(' ');
    // In "GET /read?mid=3 HTTP/1.1" the blanks are at 3 and 15, so the target is the 15 - 3 - 1 =
    // 11 characters between them. Two blanks in a row give an empty target, refused below.
    const std::size_t secondBlank = firstBlank == std::string_view::npos ? firstBlank
                                                                         : requestLine.find(' ', firstBlank + 1);
    if (secondBlank == std::string_view::npos)
        return fail(400);
    const std::string_view method = requestLine.substr(0, firstBlank);
    const std::string_view target = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    const std::string_view version = requestLine.substr(secondBlank + 1);
    if (!isToken(method) || target.empty() || target.front() != '/' ||
        target.find_first_of(" \t\r") != std::string_view::npos)
        return fail(400);
    if (!version.starts_with("HTTP/"))
        return fail(400);
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return fail(505);
    request_.method = std::string(method);
    const std::size_t question = target.find('?');
    // Without a "?" the position is npos and substr() takes the whole target. The path is kept as
    // sent, percent escapes and all.
    request_.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos)
        request_.query = std::string(target.substr(question + 1));

    std::optional<std::size_t> contentLength;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::size_t colon = line.find(':');
        // A line without a name, or a folded continuation line, is not a header we accept.
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return fail(400);
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimBlanks(line.substr(colon + 1));
        if (text::equalsIgnoringAsciiCase(name, "content-length")) {
            // Nine digits reach at most 999999999, which fits an unsigned long even of 32 bits, so
            // std::stoul below cannot throw. The digit test also keeps out signs and inner blanks.
            if (value.empty() || value.size() > 9 ||
                !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return fail(value.size() > 9 ? 413 : 400);
            const std::size_t length = std::stoul(std::string(value));
            // A repeated header is fine while it says the same; two different lengths would leave
            // the end of the body in doubt.
            if (contentLength && *contentLength != length)
                return fail(400);
            contentLength = length;
        } else if (text::equalsIgnoringAsciiCase(name, "transfer-encoding")) {
            // With a transfer coding the body's end is not given by Content-Length, the one way
            // feed() has of finding it.
            return fail(501);
        } else if (text::equalsIgnoringAsciiCase(name, "content-type")) {
            // "Text/Plain; charset=utf-8" becomes "text/plain", so that deleteMessages() can
            // compare the type exactly.
            request_.contentType = text::lowerAscii(trimBlanks(value.substr(0, value.find(';'))));
        } else if (text::equalsIgnoringAsciiCase(name, "host") || text::equalsIgnoringAsciiCase(name, "origin")) {
            // The site judges where a request comes from by these; with two of either, it
            // could not tell which one counts.
            auto& field = text::equalsIgnoringAsciiCase(name, "host") ? request_.host : request_.origin;
            if (field)
                return fail(400);
            field = std::string(value);
        }
    }
    bodyLength_ = contentLength.value_or(0);
    // Refused from the announced length, without waiting for the body to arrive.
    if (bodyLength_ > kMaxBodyBytes)
        return fail(413);
    return state_;
}

std::optional<std::vector<std::pair<std::string, std::string>>> parseForm(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> fields;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        // The text is split before it is decoded, so "%26" and "%3D" end up as "&" and "=" inside
        // a name or value instead of dividing it.
        const std::string_view field = text.substr(0, amp);
        text.remove_prefix(amp == std::string_view::npos ? text.size() : amp + 1);
        // Skips the gaps of "a=1&&b=2" or a trailing "&". An empty text gives an empty list, not
        // nullopt.
        if (field.empty())
            continue;
        const std::size_t equals = field.find('=');
        auto name = decodeFormText(field.substr(0, equals));
        // Only the first "=" divides: "a=b=c" is the field "a" with the value "b=c", and a bare
        // "a" has an empty value.
        auto value = decodeFormText(equals == std::string_view::npos ? std::string_view() : field.substr(equals + 1));
        if (!name || !value)
            return std::nullopt;
        fields.emplace_back(std::move(*name), std::move(*value));
    }
    return fields;
}

} // namespace quellix::demo
