// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/account_guess.h"

#include "signin/autoconfig_addresses.h"
#include "signin/autoconfig_document.h"
#include "signin/mail_domain.h"
#include "text/surrounding_blanks.h"

#include <utility>

namespace quellix::signin {
namespace {

// The braces fill the address by position: security, user, host, port, mailbox. The whole e-mail
// address is the user name, and a provider without OAuth settings leaves oauth2 empty, which means
// a password.
AccountGuess fromProvider(std::string_view emailAddress, const Provider& provider)
{
    AccountGuess guess;
    guess.address = {provider.security, std::string(emailAddress), provider.host, provider.port, "INBOX"};
    guess.oauth2 = provider.oauth2;
    guess.source = provider.name;
    return guess;
}

// The whole e-mail address stands in as the user when the document names none. OAuth 2.0 needs
// both the document's word and a provider known for that host; if either is missing, oauth2 stays
// empty.
AccountGuess fromDocument(std::string_view emailAddress, const AutoconfigServer& server,
                          const ProviderCatalog& providers, std::string source)
{
    AccountGuess guess;
    guess.address = {server.security, server.user.empty() ? std::string(emailAddress) : server.user, server.host,
                     server.port, "INBOX"};
    // Only a provider's file says where to sign in and under which client id.
    if (const Provider* provider = providers.forImapHost(server.host); server.oauth2 && provider != nullptr)
        guess.oauth2 = provider->oauth2;
    guess.source = std::move(source);
    return guess;
}

} // namespace

AccountGuessing guessAccount(std::string_view emailAddress, const ProviderCatalog& providers,
                             const DocumentFetch& fetch)
{
    AccountGuessing guessing;
    // Trimmed first, because this same view goes on into the provider lookup, the document
    // addresses and the user name.
    emailAddress = text::withoutSurroundingBlanks(emailAddress);
    if (!domainOf(emailAddress))
        return guessing;
    if (const Provider* provider = providers.forAddress(emailAddress)) {
        guessing.guess = fromProvider(emailAddress, *provider);
        return guessing;
    }
    for (const std::string& url : autoconfigAddresses(emailAddress)) {
        const std::optional<std::string> document = fetch(url);
        if (!document)
            continue;
        // A document that cannot be used costs only its own turn: the reason is noted and the next
        // address is asked. Refusals noted before a success are returned along with the guess.
        try {
            const AutoconfigServer server = readAutoconfig(*document, emailAddress);
            guessing.guess = fromDocument(emailAddress, server, providers, url);
            return guessing;
        } catch (const AutoconfigError& error) {
            guessing.refusals.push_back(url + ": " + error.what());
        }
    }
    return guessing;
}

} // namespace quellix::signin
