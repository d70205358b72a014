// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/provider_file.h"

#include "imap/account_address.h"
#include "imap/sign_in_names.h"
#include "signin/http_client.h"
#include "signin/mail_domain.h"
#include "signin/redirect_listener.h"
#include "text/ascii_case.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

namespace quellix::signin {
namespace {

using nlohmann::json;

bool isProviderId(std::string_view id)
{
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
}

imap::Security securityNamed(JsonKeys& keys, std::string_view key)
{
    if (const std::optional<imap::Security> security = imap::securityNamed(keys.text(key)))
        return *security;
    throw ProviderFileError(keys.name(key) + " must be \"tls\", \"starttls\" or \"plain\"");
}

imap::Authentication saslNamed(JsonKeys& keys, std::string_view key)
{
    if (const std::optional<imap::Authentication> sasl = imap::saslNamed(keys.text(key)))
        return *sasl;
    throw ProviderFileError(keys.name(key) + " must be \"xoauth2\" or \"oauthbearer\"");
}

// True when `url` begins with "SCHEME://" and the host the HTTP client reads in it, written
// out (not "https:///x", nor a user's name before the host), and that host is this computer
// when `loopbackOnly`.
bool beginsWithHost(const std::string& url, std::string_view scheme, bool loopbackOnly)
{
    const std::string host = addressHost(url);
    return !host.empty() && url.starts_with(std::string(scheme) + "://" + host) &&
           (!loopbackOnly || imap::isLoopbackHost(host));
}

// Where the browser and the token requests go. Over https://, since the code and the tokens
// travel there; http:// only to this computer, where a test's or a local server may listen.
std::string signInAddress(JsonKeys& keys, std::string_view key)
{
    std::string url = keys.text(key);
    if (!beginsWithHost(url, "https", false) && !beginsWithHost(url, "http", true))
        throw ProviderFileError(keys.name(key) + " must begin with \"https://\" and a host (\"http://\" only to "
                                                 "this computer)");
    return url;
}

// The browser is sent back to a listener on this computer: nowhere else can the code arrive,
// and an address the listener cannot serve would make every sign-in fail.
std::string redirectAddress(JsonKeys& keys, std::string_view key)
{
    std::string url = keys.optionalText(key);
    if (!url.empty() && !isListenableRedirect(url))
        throw ProviderFileError(keys.name(key) + " must begin with \"http://127.0.0.1\" or \"http://localhost\", a "
                                                 "port and a path being optional, and hold no query");
    return url;
}

OAuthSettings oauthSettings(JsonKeys keys)
{
    OAuthSettings settings;
    settings.authorizationUrl = signInAddress(keys, "authorization_url");
    settings.tokenUrl = signInAddress(keys, "token_url");
    settings.scopes = keys.texts("scopes", keys.required("scopes"));
    if (settings.scopes.empty())
        throw ProviderFileError(keys.name("scopes") + " must name at least one scope");
    // The scopes travel joined by spaces.
    for (const std::string& scope : settings.scopes) {
        if (scope.find_first_of(" \t\r\n") != std::string::npos)
            throw ProviderFileError(keys.name("scopes") + " must list scopes without spaces in them");
    }
    settings.clientId = keys.textOrEmpty("client_id");
    if (keys.find("client_secret") != nullptr)
        settings.clientSecret = keys.textOrEmpty("client_secret");
    settings.sasl = saslNamed(keys, "sasl");
    settings.redirectUri = redirectAddress(keys, "redirect_uri");
    keys.refuseUnknownKeys();
    return settings;
}

void readImapServer(JsonKeys keys, Provider& provider)
{
    provider.host = keys.text("host");
    if (!isDomainName(provider.host))
        throw ProviderFileError(keys.name("host") + " must be a host name");
    provider.port = static_cast<std::uint16_t>(keys.number("port", 1, 65535));
    provider.security = securityNamed(keys, "security");
    // The password would cross the network in the clear.
    if (provider.security == imap::Security::Plain && !imap::isLoopbackHost(provider.host))
        throw ProviderFileError(keys.name("security") + " may be \"plain\" only to this computer, not to " +
                                provider.host);
    keys.refuseUnknownKeys();
}

} // namespace

Provider parseProviderFile(std::string_view bytes)
{
    const json document = parseJsonObject(bytes);
    JsonKeys keys(document, "");
    Provider provider;
    provider.id = keys.text("id");
    if (!isProviderId(provider.id))
        throw ProviderFileError(keys.name("id") + " must hold only letters, digits, '-', '_' and '.'");
    provider.name = keys.text("name");
    provider.domains = keys.texts("domains", keys.required("domains"));
    if (provider.domains.empty())
        throw ProviderFileError(keys.name("domains") + " must name at least one domain");
    for (const std::string& domain : provider.domains) {
        if (!isDomainName(domain))
            throw ProviderFileError(keys.name("domains") + ": \"" + domain + "\" is no domain name");
    }
    readImapServer(keys.object("imap", keys.required("imap")), provider);
    if (const json* oauth2 = keys.find("oauth2"))
        provider.oauth2 = oauthSettings(keys.object("oauth2", *oauth2));
    keys.refuseUnknownKeys();
    return provider;
}

const Provider* ProviderCatalog::withId(std::string_view id) const
{
    const auto found = std::find_if(providers.begin(), providers.end(),
                                    [id](const Provider& provider) { return provider.id == id; });
    return found == providers.end() ? nullptr : &*found;
}

const Provider* ProviderCatalog::forAddress(std::string_view emailAddress) const
{
    const std::optional<std::string_view> domain = domainOf(emailAddress);
    if (!domain)
        return nullptr;
    const auto found = std::find_if(providers.begin(), providers.end(), [&domain](const Provider& provider) {
        return std::any_of(provider.domains.begin(), provider.domains.end(), [&domain](const std::string& listed) {
            return text::equalsIgnoringAsciiCase(listed, *domain);
        });
    });
    return found == providers.end() ? nullptr : &*found;
}

const Provider* ProviderCatalog::forImapHost(std::string_view host) const
{
    const auto found = std::find_if(providers.begin(), providers.end(), [host](const Provider& provider) {
        return text::equalsIgnoringAsciiCase(provider.host, host);
    });
    return found == providers.end() ? nullptr : &*found;
}

ProviderCatalog loadProviderFolders(std::span<const std::string> folders)
{
    ProviderCatalog catalog;
    // Each id taken, with the file that gave it.
    std::map<std::string, std::filesystem::path, std::less<>> taken;
    // From the last folder to the first: an id taken there is taken for good.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        for (const std::filesystem::path& file : jsonFilesIn(*folder, catalog.problems)) {
            std::optional<Provider> provider = parsedDataFile(file, kProviderFileMaxBytes, catalog.problems,
                                                              parseProviderFile);
            if (!provider)
                continue;
            const auto earlier = taken.find(provider->id);
            if (earlier != taken.end()) {
                // A user's copy of a shipped provider replaces it; two files of one folder
                // giving one id leave no way to tell which was meant.
                if (earlier->second.parent_path() == file.parent_path())
                    catalog.problems.push_back({file.string(), "the id \"" + provider->id + "\" is given by " +
                                                                   earlier->second.filename().string() + " too"});
                continue;
            }
            taken.emplace(provider->id, file);
            catalog.providers.push_back(std::move(*provider));
        }
    }
    return catalog;
}

} // namespace quellix::signin
