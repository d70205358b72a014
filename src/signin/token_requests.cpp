// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/token_requests.h"

#include "signin/http_client.h"
#include "signin/oauth_error.h"
#include "text/ascii_case.h"
#include "text/percent_encoding.h"

#include <nlohmann/json.hpp>

#include <string.h>

#include <algorithm>
#include <optional>

namespace quellix::signin {

namespace {

using Clock = std::chrono::system_clock;

// How long an access token lasts when the answer does not say: OAuth's usual hour.
constexpr std::chrono::seconds kUsualLifetime = std::chrono::hours(1);
// A lifetime past this is no lifetime a provider means.
constexpr std::int64_t kLongestLifetime = 10LL * 365 * 24 * 3600;

// Goes through push_back, so the bytes reach the form without a temporary string in between.
void append(text::SecretText& form, std::string_view bytes)
{
    for (const char c : bytes)
        form.push_back(c);
}

// Adds one name=value pair, with '&' before it unless the form is still empty: a=1, then b=2,
// gives "a=1&b=2". Only the value is encoded, so `name` must be text that needs no encoding. The
// encoded copy is wiped because the value may be a code, a token or the client secret.
void appendField(text::SecretText& form, std::string_view name, std::string_view value)
{
    if (!form.empty())
        form.push_back('&');
    append(form, name);
    form.push_back('=');
    std::string encoded = text::percentEncoded(value);
    append(form, encoded);
    ::explicit_bzero(encoded.data(), encoded.size());
}

// A token as IMAP and the secret service take it: visible ASCII, no blank or line break.
bool isTokenText(std::string_view token)
{
    // Bytes from 0x80 up fail whether char is signed or not: as negative numbers at the first
    // test, as 128 or more at the second.
    return !token.empty() && std::ranges::all_of(token, [](char c) { return c > 0x20 && c < 0x7F; });
}

// The string `value` holds, moved into a secret and wiped where the JSON kept it.
text::SecretText takeSecret(nlohmann::json& value)
{
    // get_ref throws unless the value is a string, so callers check is_string() first. `held`
    // refers to the JSON's own storage; after the wipe it holds only zero bytes and must not be
    // read as a token again.
    auto& held = value.get_ref<std::string&>();
    text::SecretText secret(held);
    ::explicit_bzero(held.data(), held.size());
    return secret;
}

// Returns the error for the caller to throw; `what` finishes the sentence, as in "with HTTP status
// 503".
OAuthError badAnswer(const std::string& host, const std::string& what)
{
    return OAuthError(OAuthError::Kind::BadAnswer, host + " answered the token request " + what);
}

// The answer's "error" code, where it is one (letters, digits, '_', '.', '-'), for a message.
std::string errorCode(const text::SecretText& body)
{
    // With exceptions off, a malformed body gives a discarded value, which is_object() turns down.
    const nlohmann::json answer = nlohmann::json::parse(body.view(), nullptr, false);
    if (!answer.is_object() || !answer.contains("error") || !answer["error"].is_string())
        return {};
    const std::string& code = answer["error"].get_ref<const std::string&>();
    // The code ends up in an error text that signIn() also passes to the browser's page, so
    // markup, blanks and overlong texts are dropped: "invalid_grant" passes, "<b>" gives an empty
    // string.
    const bool plain = !code.empty() && code.size() <= 64 && std::ranges::all_of(code, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '-';
    });
    return plain ? code : std::string();
}

std::chrono::seconds lifetime(const nlohmann::json& answer, const std::string& host)
{
    if (!answer.contains("expires_in"))
        return kUsualLifetime;
    const nlohmann::json& value = answer["expires_in"];
    // Stays -1 for null, other types and texts that are not plain digits, so these meet the same
    // refusal below as a negative number. Zero passes.
    std::int64_t seconds = -1;
    if (value.is_number_integer() || value.is_number_unsigned()) {
        seconds = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        // Clamped before the cast, since converting a double outside the integer's range is
        // undefined: 1e300 becomes 315360000, and 3599.9 becomes 3599.
        seconds = static_cast<std::int64_t>(std::clamp(value.get<double>(), -1.0, double(kLongestLifetime)));
    } else if (value.is_string()) {
        // Some providers write the number as a text.
        const std::string& digits = value.get_ref<const std::string&>();
        // At most 12 digits keep stoll from throwing for a number out of range.
        if (!digits.empty() && digits.size() <= 12 &&
            std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
            seconds = std::stoll(digits);
    }
    if (seconds < 0)
        throw badAnswer(host, "with an expiry that is no number of seconds");
    // The cap also keeps the later sum with the clock's time from overflowing: 999999999999
    // seconds would not fit a 64-bit count of nanoseconds.
    return std::chrono::seconds(std::min(seconds, kLongestLifetime));
}

// The tokens of a token endpoint's answer; `refreshToken` is kept when the answer brings none.
Tokens tokensFrom(const SecretHttpAnswer& reply, const std::string& host, const text::SecretText& refreshToken,
                  Clock::time_point asked)
{
    // The status alone decides on Refused; the body only adds the code to the message, so an
    // unreadable one changes nothing else.
    if (reply.status == 400 || reply.status == 401) {
        const std::string code = errorCode(reply.body);
        throw OAuthError(OAuthError::Kind::Refused,
                         host + " did not accept the sign-in" + (code.empty() ? std::string() : " (" + code + ")"));
    }
    if (reply.status != 200)
        throw badAnswer(host, "with HTTP status " + std::to_string(reply.status));
    nlohmann::json answer = nlohmann::json::parse(reply.body.view(), nullptr, false);
    if (!answer.is_object())
        throw badAnswer(host, "with something else than a JSON object");
    // The type checks here and below must come before takeSecret(), which relies on finding
    // strings.
    if (!answer.contains("access_token") || !answer["access_token"].is_string() ||
        !isTokenText(answer["access_token"].get_ref<const std::string&>()))
        throw badAnswer(host, "without an access token Quellix can use");
    if (answer.contains("token_type") &&
        (!answer["token_type"].is_string() ||
         !text::equalsIgnoringAsciiCase(answer["token_type"].get_ref<const std::string&>(), "bearer")))
        throw badAnswer(host, "with a token of another type than Bearer");
    // A null counts as no new refresh token and keeps the old one, while an empty string counts as
    // one and is refused by isTokenText().
    const bool refreshed = answer.contains("refresh_token") && !answer["refresh_token"].is_null();
    if (refreshed &&
        (!answer["refresh_token"].is_string() || !isTokenText(answer["refresh_token"].get_ref<const std::string&>())))
        throw badAnswer(host, "with a refresh token Quellix cannot use");
    Tokens tokens;
    tokens.expiry = asked + lifetime(answer, host);
    tokens.accessToken = takeSecret(answer["access_token"]);
    // For a code grant `refreshToken` is empty, so the result may have none; for a refresh it is
    // the token just sent.
    tokens.refreshToken = refreshed ? takeSecret(answer["refresh_token"]) : refreshToken;
    return tokens;
}

Tokens requestTokens(const OAuthSettings& settings, const text::SecretText& form, const text::SecretText& refreshToken,
                     std::chrono::seconds timeout)
{
    // Used for messages only; where no host can be read from the address, the whole address stands
    // in for it.
    const std::string host = addressHost(settings.tokenUrl);
    // The expiry counts from before the request: the token may have been made at once.
    const Clock::time_point asked = Clock::now();
    const SecretHttpAnswer reply = httpPostForm(settings.tokenUrl, form, {timeout});
    return tokensFrom(reply, host.empty() ? settings.tokenUrl : host, refreshToken, asked);
}

// The client's own fields, which each grant ends with.
void appendClient(text::SecretText& form, const OAuthSettings& settings)
{
    // An empty client secret leaves its field out altogether instead of sending it without a
    // value.
    appendField(form, "client_id", settings.clientId);
    if (!settings.clientSecret.empty())
        appendField(form, "client_secret", settings.clientSecret);
}

// Both grants call this first, so no request goes out without a client id.
void requireClientId(const OAuthSettings& settings)
{
    if (settings.clientId.empty())
        throw OAuthError(OAuthError::Kind::NoClientId, "no client id is set for signing in with this provider");
}

} // namespace

Tokens redeemCode(const OAuthSettings& settings, std::string_view code, const text::SecretText& verifier,
                  std::string_view redirectUri, std::chrono::seconds timeout)
{
    requireClientId(settings);
    text::SecretText form;
    appendField(form, "grant_type", "authorization_code");
    appendField(form, "code", code);
    appendField(form, "redirect_uri", redirectUri);
    appendClient(form, settings);
    appendField(form, "code_verifier", verifier.view());
    // No earlier refresh token exists at this point, hence the empty one to fall back on.
    return requestTokens(settings, form, {}, timeout);
}

Tokens refreshTokens(const OAuthSettings& settings, const text::SecretText& refreshToken, std::chrono::seconds timeout)
{
    requireClientId(settings);
    // Found without a request, yet of the same kind as a provider's 400 or 401, so a caller can
    // meet both with a new sign-in.
    if (refreshToken.empty())
        throw OAuthError(OAuthError::Kind::Refused, "there is no refresh token: sign in again");
    text::SecretText form;
    appendField(form, "grant_type", "refresh_token");
    appendField(form, "refresh_token", refreshToken.view());
    appendClient(form, settings);
    // `refreshToken` goes along a second time, beside the form, to be kept if the answer brings no
    // other.
    return requestTokens(settings, form, refreshToken, timeout);
}

} // namespace quellix::signin
