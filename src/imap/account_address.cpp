// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/account_address.h"

#include "imap/bare_host.h"
#include "text/ascii_case.h"
#include "text/percent_encoding.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <optional>

namespace quellix::imap {
namespace {

// Converts a mail account URL into its parts and back, refusing unusable input with an
// AddressError that says what is wrong. Parsing splits the text at its separators before decoding
// anything, so an escaped separator counts as part of a name. The host then helps to settle the
// security: the plain scheme means StartTls, except on this machine, where it means no TLS. The
// default port follows from the security, and a final check applies the rules an address must meet
// before use. Writing reverses these steps with the same schemes and default ports.
constexpr std::string_view kTlsScheme = "imaps://";
constexpr std::string_view kPlainScheme = "imap://";

std::optional<std::uint8_t> hexValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    // Folding the case lets one range serve both spellings: 'C' becomes 'c', which gives 2 + 10 =
    // 12.
    const char lower = text::foldAscii(c);
    if (lower >= 'a' && lower <= 'f')
        return static_cast<std::uint8_t>(lower - 'a' + 10);
    return std::nullopt;
}

bool isControl(char c) noexcept
{
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as below 0x20;
    // the cast keeps such letters allowed.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// `what` percent-decoded. A control character, raw or decoded, is refused: the user and the
// mailbox go into IMAP commands, where a CR or LF would end the command early.
std::string percentDecoded(std::string_view encoded, std::string_view what)
{
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        char c = encoded[i];
        if (c == '%') {
            // The bounds are tested before each read, so a text that ends in "%" or "%4" is
            // refused without reading past its end.
            const auto high = i + 1 < encoded.size() ? hexValue(encoded[i + 1]) : std::nullopt;
            const auto low = i + 2 < encoded.size() ? hexValue(encoded[i + 2]) : std::nullopt;
            if (!high || !low)
                throw AddressError("the " + std::string(what) + " holds a '%' that two hex digits do not follow");
            // For "%40" this is 4 * 16 + 0 = 64, the '@'. The result is not decoded again, so
            // "%2541" gives the text "%41".
            c = static_cast<char>(*high * 16 + *low);
            i += 2;
        }
        // Tested after decoding, so that "%0D" is refused just as a raw CR is.
        if (isControl(c))
            throw AddressError("the " + std::string(what) + " holds a control character");
        decoded += c;
    }
    return decoded;
}

// inet_pton takes the address without its brackets, and the host must be a std::string because the
// call needs a terminated string.
bool isIpv6(const std::string& host) noexcept
{
    in6_addr address{};
    return ::inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

// HOST[:PORT] into the address; an IPv6 host stands in brackets and is kept without them.
// Returns whether a port was given.
bool readHostAndPort(std::string_view hostPort, AccountAddress& address)
{
    std::string_view portText;
    // Kept apart from the port's text so that "host:" is refused for its empty port, while "host"
    // gets the default one.
    bool hasPort = false;
    if (hostPort.starts_with('[')) {
        const std::size_t close = hostPort.find(']');
        if (close == std::string_view::npos)
            throw AddressError("the IPv6 address \"" + std::string(hostPort) + "\" lacks its closing ']'");
        // For "[::1]:993" the bracket closes at index 4, so the host is the three characters
        // "::1", and the rest, ":993", gives the port.
        address.host = std::string(hostPort.substr(1, close - 1));
        if (!isIpv6(address.host))
            throw AddressError("\"" + address.host + "\" in brackets is no IPv6 address");
        const std::string_view rest = hostPort.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            throw AddressError("after the IPv6 address \"[" + address.host + "]\" only \":PORT\" may follow");
        hasPort = !rest.empty();
        portText = hasPort ? rest.substr(1) : rest;
    } else {
        // Tested before splitting at the first colon, which would cut "::1" into an empty host and
        // the port ":1" and lead to a misleading message.
        if (std::count(hostPort.begin(), hostPort.end(), ':') > 1) {
            throw AddressError("the host \"" + std::string(hostPort) +
                               "\" looks like an IPv6 address, which stands in brackets: [::1]");
        }
        const std::size_t colon = hostPort.find(':');
        address.host = std::string(hostPort.substr(0, colon));
        if (colon != std::string_view::npos) {
            hasPort = true;
            portText = hostPort.substr(colon + 1);
        }
        if (!isHostName(address.host)) {
            throw AddressError("the host \"" + address.host + "\" is no host name");
        }
    }
    if (address.host.empty())
        throw AddressError("the address names no host");
    if (!hasPort)
        return false;
    // Wider than the 16-bit port, so 70000 is read in full and refused by its range instead of
    // wrapping to 4464. The test of `end` refuses trailing text such as "993x", and from_chars
    // itself takes neither a leading space nor a plus sign.
    unsigned port = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (portText.empty() || error != std::errc() || end != portText.data() + portText.size() || port == 0 ||
        port > 65535) {
        throw AddressError("the port \"" + std::string(portText) + "\" is not a number from 1 to 65535");
    }
    address.port = static_cast<std::uint16_t>(port);
    return true;
}

} // namespace

bool isHostName(std::string_view host) noexcept
{
    for (const char c : host) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '.' || c == '_';
        if (!allowed)
            return false;
    }
    return true;
}

// StartTls and Plain share port 143, so changing between those two leaves the default as it is.
std::uint16_t defaultPort(Security security) noexcept
{
    return security == Security::Tls ? 993 : 143;
}

bool isLoopbackHost(std::string_view host) noexcept
{
    const std::string literal = bareHost(host);
    if (text::equalsIgnoringAsciiCase(literal, "localhost"))
        return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, literal.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, literal.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    // No name is looked up, so a name other than localhost is not loopback, even if it resolves to
    // 127.0.0.1.
    return false;
}

void requireUsable(const AccountAddress& address)
{
    if (address.user.empty())
        throw AddressError("the address names no user");
    if (address.host.empty())
        throw AddressError("the address names no host");
    if (address.mailbox.empty())
        throw AddressError("the address names no mailbox");
    if (address.port == 0)
        throw AddressError("port 0 is no port to connect to");
    // The password would cross the network in the clear.
    if (address.security == Security::Plain && !isLoopbackHost(address.host)) {
        throw AddressError("a connection without TLS is made only to this machine (127.0.0.1, ::1 or "
                           "localhost), not to " +
                           address.host);
    }
}

AccountAddress parseAccountUrl(std::string_view url)
{
    AccountAddress address;
    std::string_view rest;
    if (text::hasFoldedWordAt(url, 0, kTlsScheme)) {
        address.security = Security::Tls;
        rest = url.substr(kTlsScheme.size());
    } else if (text::hasFoldedWordAt(url, 0, kPlainScheme)) {
        // Provisional: whether this becomes Plain depends on the host, which has not been read
        // yet.
        address.security = Security::StartTls;
        rest = url.substr(kPlainScheme.size());
    } else {
        throw AddressError("\"" + std::string(url) +
                           "\" is no mail account address, which begins with imaps:// or imap://");
    }

    // The first slash ends the host part, and later ones belong to the mailbox, as in
    // "Archive/Bills". A slash in a user name must therefore be written %2F, as accountUrl does.
    const std::size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // A user name may itself hold '@' (written %40, or as it is): the host follows the last one.
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos)
        throw AddressError("the address names no user: it is written imaps://USER@HOST/MAILBOX");
    const std::string_view userText = authority.substr(0, at);
    // Tested on the text before decoding, so that a %3A in the user name passes.
    if (userText.find(':') != std::string_view::npos) {
        throw AddressError("the address holds a password after the user name; the password is never "
                           "part of the address (write a ':' in a user name as %3A)");
    }
    address.user = percentDecoded(userText, "user name");
    const bool portGiven = readHostAndPort(authority.substr(at + 1), address);
    if (path.find_first_of("?#") != std::string_view::npos)
        throw AddressError("the mailbox holds '?' or '#'; write them %3F and %23");
    // Without a mailbox the address means INBOX, whether it ends at the host or in a single slash.
    address.mailbox = path.empty() ? std::string("INBOX") : percentDecoded(path, "mailbox");

    if (address.security == Security::StartTls && isLoopbackHost(address.host))
        address.security = Security::Plain;
    if (!portGiven)
        address.port = defaultPort(address.security);
    requireUsable(address);
    return address;
}

std::string accountUrl(const AccountAddress& address)
{
    std::string url = address.security == Security::Tls ? std::string(kTlsScheme) : std::string(kPlainScheme);
    url += text::percentEncoded(address.user);
    url += '@';
    url += address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
    if (address.port != defaultPort(address.security))
        url += ":" + std::to_string(address.port);
    url += '/';
    url += text::percentEncoded(address.mailbox, '/');
    return url;
}

} // namespace quellix::imap
