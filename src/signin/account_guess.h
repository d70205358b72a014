// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/account_address.h"
#include "signin/provider.h"
#include "signin/provider_file.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::signin {

// An account set up from an e-mail address alone, for the user to look over and change.
struct AccountGuess {
    // The mailbox INBOX of the address's user (the e-mail address, unless the domain's
    // document names another) on the server found.
    imap::AccountAddress address;
    // How to sign in when it is with OAuth 2.0; none: with a password.
    std::optional<OAuthSettings> oauth2;
    // Where the guess came from, for the user: the provider's name, or the address of the
    // autoconfiguration document.
    std::string source;

    friend bool operator==(const AccountGuess&, const AccountGuess&) = default;
};

struct AccountGuessing {
    // None when nothing was found.
    std::optional<AccountGuess> guess;
    // Each document that was fetched but gave no server, as "ADDRESS: reason".
    std::vector<std::string> refusals;
};

// The body of the document at an https:// address, or none when there is none there or it
// could not be fetched; the program's is fetchDocument (document_fetch.h).
using DocumentFetch = std::function<std::optional<std::string>(const std::string& url)>;

// The account of `emailAddress` (blanks around it left out): from the provider whose file
// lists its domain, else from the first of the domain's autoconfiguration addresses that
// gives an IMAP server, in order (nothing is fetched when a provider knows the domain). A
// document saying OAuth2 for the IMAP host a provider names gets that provider's sign-in;
// any other takes a password. None for an address without '@' or domain.
AccountGuessing guessAccount(std::string_view emailAddress, const ProviderCatalog& providers,
                             const DocumentFetch& fetch);

} // namespace quellix::signin
