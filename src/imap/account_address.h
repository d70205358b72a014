// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quellix::imap {

// How the connection to the mail server is protected.
enum class Security {
    Tls,      // TLS from the first byte (imaps, port 993)
    StartTls, // plain connection turned into TLS by STARTTLS before the login (port 143)
    Plain,    // no TLS at all: only ever to a loopback address
};

// One mailbox of a mail account: where it is and whose it is. Holds no password.
struct AccountAddress {
    Security security = Security::Tls;
    std::string user;
    std::string host;
    std::uint16_t port = 993;
    std::string mailbox = "INBOX";

    friend bool operator==(const AccountAddress&, const AccountAddress&) = default;
};

// An address that cannot be used; what() says why, in a sentence for the user.
class AddressError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The port each security uses when none is given: 993 for TLS, 143 otherwise.
std::uint16_t defaultPort(Security security) noexcept;

// True for a host name or IPv4 address as the resolver takes it: letters, digits, '-', '.' and
// '_' only (and so for an empty one).
bool isHostName(std::string_view host) noexcept;

// True for a host that is this machine by its literal address: 127.0.0.0/8, ::1 (with or
// without brackets) and "localhost".
bool isLoopbackHost(std::string_view host) noexcept;

// Throws AddressError for an address no connection may be made to: an empty user, host or
// mailbox, a port of 0, or Security::Plain to a host that is not loopback.
void requireUsable(const AccountAddress& address);

// Reads "imaps://USER@HOST[:PORT]/MAILBOX" (TLS) or "imap://USER@HOST[:PORT]/MAILBOX"
// (STARTTLS; plain when HOST is loopback). USER and MAILBOX are percent-decoded, so a user
// "me@example.org" is written "me%40example.org"; an IPv6 host stands in brackets; a missing
// MAILBOX is "INBOX". Throws AddressError for anything else, and for what requireUsable
// refuses.
AccountAddress parseAccountUrl(std::string_view url);

// The address as parseAccountUrl reads it back, with no password in it.
std::string accountUrl(const AccountAddress& address);

} // namespace quellix::imap
