// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/bearer_response.h"

#include "text/base64.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace quellix::imap {

namespace {

// RFC 6750's b64token: the characters of a bearer token, '=' only at its end.
bool bearerToken(std::string_view token)
{
    const std::size_t padding = token.size() - std::min(token.size(), token.find_last_not_of('='));
    const std::string_view body = token.substr(0, token.size() - padding);
    const auto allowed = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::strchr("-._~+/", c) != nullptr;
    };
    return !body.empty() && std::all_of(body.begin(), body.end(), allowed);
}

bool hasControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

void append(text::SecretText& secret, std::string_view text)
{
    for (const char c : text)
        secret.push_back(c);
}

} // namespace

std::optional<text::SecretText> bearerResponse(Authentication mechanism, const BearerAccount& account,
                                               const text::SecretText& token)
{
    if (mechanism == Authentication::Password || !bearerToken(token.view()) || hasControl(account.user) ||
        hasControl(account.host))
        return std::nullopt;
    text::SecretText message;
    if (mechanism == Authentication::XOAuth2) {
        append(message, "user=");
        append(message, account.user);
    } else {
        append(message, "n,a=");
        for (const char c : account.user)
            append(message, c == ',' ? "=2C" : c == '=' ? "=3D" : std::string_view(&c, 1));
        append(message, ",\x01host=");
        append(message, account.host);
        append(message, "\x01port=" + std::to_string(account.port));
    }
    append(message, "\x01"
                    "auth=Bearer ");
    append(message, token.view());
    append(message, "\x01\x01");
    text::SecretText encoded;
    text::appendBase64(message.view(), encoded);
    return encoded;
}

} // namespace quellix::imap
