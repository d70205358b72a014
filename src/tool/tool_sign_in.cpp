// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/tool_sign_in.h"

#include "signin/oauth_error.h"
#include "signin/provider_file.h"
#include "signin/sign_in_flow.h"
#include "text/text_escape.h"
#include "tool/browser_opening.h"
#include "tool/tool_folders.h"

#include <cstdlib>
#include <ostream>
#include <stdexcept>

namespace quellix::tool {
namespace {

void tell(std::ostream& err, const std::string& what)
{
    err << "quellix-rules: " << text::escapeControlText(what) << '\n';
}

// The provider `id` names among the program's, with its OAuth 2.0 settings; with
// `toSignIn`, with the client id a sign-in needs.
signin::Provider oauthProvider(const std::string& id, bool toSignIn, std::ostream& err)
{
    const signin::ProviderCatalog catalog = signin::loadProviderFolders(toolDataFolders("providers"));
    for (const DataFileProblem& problem : catalog.problems)
        tell(err, problem.path + ": " + problem.reason);
    const signin::Provider* provider = catalog.withId(id);
    if (provider == nullptr) {
        std::string known;
        for (const signin::Provider& each : catalog.providers)
            if (each.oauth2)
                known += (known.empty() ? "" : ", ") + each.id;
        throw std::runtime_error("imap-check: no provider \"" + id +
                                 "\"; those that sign in with OAuth 2.0: " + (known.empty() ? "none" : known));
    }
    if (!provider->oauth2)
        throw std::runtime_error("imap-check: the provider \"" + id + "\" (" + provider->name +
                                 ") signs in with a password, not with OAuth 2.0");
    if (toSignIn && provider->oauth2->clientId.empty())
        throw std::runtime_error("imap-check: the provider \"" + id + "\" (" + provider->name +
                                 ") has no client id yet; give the one you registered as \"client_id\" in a copy "
                                 "of its file in $XDG_DATA_HOME/quellix/providers");
    return *provider;
}

} // namespace

std::optional<ToolToken> toolToken(const imap::AccountAddress& address, const std::optional<std::string>& providerId,
                                   bool openBrowser, std::ostream& err)
{
    const char* given = std::getenv(kAccessTokenVariable);
    const bool hasGiven = given != nullptr && *given != '\0';
    if (!hasGiven && !providerId)
        return std::nullopt;
    ToolToken token;
    if (hasGiven) {
        token.accessToken = text::SecretText(given);
        if (providerId)
            token.mechanism = oauthProvider(*providerId, false, err).oauth2->sasl;
        return token;
    }
    const signin::Provider provider = oauthProvider(*providerId, true, err);
    token.mechanism = provider.oauth2->sasl;
    const signin::SignInRequest request{*provider.oauth2, address.user};
    const signin::SignInCancel cancel;
    try {
        signin::Tokens tokens = signin::signIn(
            request,
            [&](const std::string& authorization) {
                tell(err, "sign in to " + provider.name + " as " + address.user + " in your browser: " + authorization);
                if (openBrowser) {
                    if (const std::string failure = openInBrowser(authorization); !failure.empty())
                        tell(err, failure + "; open the address above yourself");
                }
                err.flush();
            },
            cancel);
        token.accessToken = std::move(tokens.accessToken);
    } catch (const signin::OAuthError& error) {
        throw std::runtime_error("imap-check: the sign-in with " + provider.name + " failed: " + error.what());
    }
    return token;
}

} // namespace quellix::tool
