// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/tokens.h"

#include <charconv>
#include <cstdint>

namespace quellix::signin {

namespace {

// "quellix-tokens 1", the expiry in seconds since 1970, the access token and the refresh
// token, a line each. Tokens are printable ASCII without spaces or line breaks, so a line
// holds one whole.
constexpr std::string_view kRecordHead = "quellix-tokens 1\n";

bool holdsLineBreak(std::string_view text)
{
    return text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos;
}

// Cuts `record` at its first line break: the line before it, and the rest after it in `record`.
std::optional<std::string_view> takeLine(std::string_view& record)
{
    const std::size_t end = record.find('\n');
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view line = record.substr(0, end);
    record.remove_prefix(end + 1);
    return line;
}

void append(text::SecretText& record, std::string_view part)
{
    for (const char c : part)
        record.push_back(c);
}

} // namespace

bool needsRenewal(const Tokens& tokens, std::chrono::system_clock::time_point now, std::chrono::seconds margin)
{
    return tokens.accessToken.empty() || tokens.expiry <= now + margin;
}

text::SecretText tokenRecord(const Tokens& tokens)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(tokens.expiry.time_since_epoch()).count();
    text::SecretText record;
    append(record, kRecordHead);
    append(record, std::to_string(seconds));
    record.push_back('\n');
    append(record, tokens.accessToken.view());
    record.push_back('\n');
    append(record, tokens.refreshToken.view());
    record.push_back('\n');
    return record;
}

std::optional<Tokens> parseTokenRecord(std::string_view record)
{
    if (!record.starts_with(kRecordHead))
        return std::nullopt;
    record.remove_prefix(kRecordHead.size());
    const std::optional<std::string_view> expiry = takeLine(record);
    const std::optional<std::string_view> access = takeLine(record);
    const std::optional<std::string_view> refresh = takeLine(record);
    if (!expiry || !access || !refresh || !record.empty() || holdsLineBreak(*access) || holdsLineBreak(*refresh))
        return std::nullopt;
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(expiry->data(), expiry->data() + expiry->size(), seconds);
    if (error != std::errc() || end != expiry->data() + expiry->size() || expiry->empty())
        return std::nullopt;
    Tokens tokens;
    tokens.expiry = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
    tokens.accessToken = *access;
    tokens.refreshToken = *refresh;
    return tokens;
}

} // namespace quellix::signin
