// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/authorization_address.h"

#include "text/percent_encoding.h"

#include <algorithm>

namespace quellix::signin {

namespace {

// Adds the separator the address still lacks: one ending in "/auth" gets '?', one ending in
// "/auth?x=1" gets '&', and one already ending in '?' or '&' gets none. Only the value is encoded,
// so a name must be fit for a query as it stands.
void appendParameter(std::string& address, std::string_view name, std::string_view value)
{
    if (!address.ends_with('?') && !address.ends_with('&'))
        address += address.find('?') == std::string::npos ? '?' : '&';
    address += name;
    address += '=';
    address += text::percentEncoded(value);
}

} // namespace

std::string authorizationAddress(const OAuthSettings& settings, const AuthorizationParameters& parameters)
{
    // Joined before encoding, so that the spaces between scopes are encoded as part of one value.
    // Without scopes the parameter is still sent, empty.
    std::string scope;
    for (const std::string& each : settings.scopes)
        scope += (scope.empty() ? "" : " ") + each;
    std::string address = settings.authorizationUrl;
    appendParameter(address, "response_type", "code");
    appendParameter(address, "client_id", settings.clientId);
    appendParameter(address, "redirect_uri", parameters.redirectUri);
    appendParameter(address, "scope", scope);
    appendParameter(address, "state", parameters.state);
    appendParameter(address, "code_challenge", parameters.challenge);
    appendParameter(address, "code_challenge_method", "S256");
    // An empty nonce is left out even when "openid" is among the scopes.
    if (std::ranges::find(settings.scopes, "openid") != settings.scopes.end() && !parameters.nonce.empty())
        appendParameter(address, "nonce", parameters.nonce);
    if (!parameters.loginHint.empty())
        appendParameter(address, "login_hint", parameters.loginHint);
    return address;
}

} // namespace quellix::signin
