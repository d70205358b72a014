// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "imap/account_address.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A mail domain's autoconfiguration document (config-v1.1.xml), as far as an IMAP account
// needs it:
//   <clientConfig version="1.1"><emailProvider id="example.com">
//     <incomingServer type="imap">
//       <hostname>imap.example.com</hostname> <port>993</port> <socketType>SSL</socketType>
//       <username>%EMAILADDRESS%</username> <authentication>OAuth2</authentication>
//     </incomingServer>
//   </emailProvider></clientConfig>
namespace quellix::signin {

// A document larger than this is refused unread: one lists a few servers and domains.
inline constexpr std::size_t kAutoconfigMaxBytes = 128 * 1024;

// The IMAP server a document offers.
struct AutoconfigServer {
    imap::Security security = imap::Security::Tls;
    std::string host;
    std::uint16_t port = 993;
    // Whom to sign in as, with %EMAILADDRESS%, %EMAILLOCALPART% and %EMAILDOMAIN% replaced;
    // empty when the document names no one.
    std::string user;
    // The server takes an OAuth 2.0 sign-in ("OAuth2" among its <authentication>s).
    bool oauth2 = false;

    friend bool operator==(const AutoconfigServer&, const AutoconfigServer&) = default;
};

// Why a document gave no server, in a sentence for the user.
class AutoconfigError : public std::runtime_error {
public:
    explicit AutoconfigError(const std::string& message) : std::runtime_error(message) {}
};

// The first IMAP server (<incomingServer type="imap"> in <clientConfig><emailProvider>) of
// the document, for the account of `emailAddress`; the placeholders in its <hostname> and
// <username> stand for that address. Socket types "SSL", "STARTTLS" and "plain" become TLS,
// STARTTLS and none; a server without TLS to a host that is not this computer is passed over
// for the next one, since the password would cross the network in the clear. Throws
// AutoconfigError for a document that is empty, larger than kAutoconfigMaxBytes, no
// well-formed XML, holds a document type declaration (its entities are never expanded), is no
// <clientConfig>, names no IMAP server (or none with TLS), or whose IMAP server lacks or
// repeats its host name, port or socket type or gives one the program cannot use.
AutoconfigServer readAutoconfig(std::string_view document, std::string_view emailAddress);

} // namespace quellix::signin
