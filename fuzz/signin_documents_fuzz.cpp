// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a domain's autoconfiguration document (what a web server answers) and as a
// provider file: each is read or refused with a reason, nothing else thrown, and what is read
// is an IMAP server a connection may be made to.
#include "fuzz/fuzz_check.h"
#include "imap/account_address.h"
#include "signin/autoconfig_document.h"
#include "signin/mail_domain.h"
#include "signin/provider_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using quellix::fuzz::require;

namespace {

bool connectable(quellix::imap::Security security, const std::string& host, std::uint16_t port)
{
    quellix::imap::AccountAddress address{security, "ann@example.com", host, port, "INBOX"};
    try {
        quellix::imap::requireUsable(address);
    } catch (const quellix::imap::AddressError&) {
        return false;
    }
    return quellix::signin::isDomainName(host);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        const quellix::signin::AutoconfigServer server = quellix::signin::readAutoconfig(input, "ann@example.com");
        require(connectable(server.security, server.host, server.port), "a document's server may be connected to");
    } catch (const quellix::signin::AutoconfigError& error) {
        require(*error.what() != '\0', "a refused document has a reason");
    }
    try {
        const quellix::signin::Provider provider = quellix::signin::parseProviderFile(input);
        require(connectable(provider.security, provider.host, provider.port),
                "a provider's server may be connected to");
        require(!provider.id.empty() && !provider.name.empty() && !provider.domains.empty(),
                "a provider has an id, a name and a domain");
        require(!provider.oauth2 || !provider.oauth2->scopes.empty(), "a provider's sign-in asks for a scope");
    } catch (const quellix::signin::ProviderFileError& error) {
        require(*error.what() != '\0', "a refused provider file has a reason");
    }
    return 0;
}
