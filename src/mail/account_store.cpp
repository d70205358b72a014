// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/account_store.h"

#include "imap/sign_in_names.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace quellix::mail {
namespace {

// Turns mail accounts into named settings values and back. The id list decides which accounts
// exist: accounts() walks ids() and rebuilds each entry through read(), while update(), remove()
// and the two save functions look an id up there before they write. accountValues() builds the
// change that add() and update() share, naming both what to set and what to remove. Progress and
// the record of what the tokens were given for lie under the same account key but are written on
// their own. The class caches nothing, so each call reads the settings afresh.
constexpr char kIds[] = "Ids";
constexpr char kNextId[] = "NextId";
// The names from here on are values under one account's key; the two above lie under kAccountsKey
// itself. Changing any of these strings would leave the values already stored under the old name
// unread.
constexpr char kSecurity[] = "Security";
constexpr char kHost[] = "Host";
constexpr char kPort[] = "Port";
constexpr char kUser[] = "User";
constexpr char kMailbox[] = "Mailbox";
constexpr char kFingerprint[] = "Fingerprint";
constexpr char kSignIn[] = "SignIn";
constexpr char kProvider[] = "Provider";
constexpr char kAuthorizationUrl[] = "OAuthAuthorizationUrl";
constexpr char kTokenUrl[] = "OAuthTokenUrl";
constexpr char kScopes[] = "OAuthScopes";
constexpr char kClientId[] = "OAuthClientId";
constexpr char kSasl[] = "OAuthSasl";
constexpr char kRedirectUri[] = "OAuthRedirectUri";
constexpr char kClientSecret[] = "OAuthClientSecret";
constexpr char kTokensFor[] = "OAuthTokensFor";
// The progress pair is left out of accountValues(), so that an update keeps it unless it asks for
// its removal.
constexpr char kUidValidity[] = "UidValidity";
constexpr char kLastJudgedUid[] = "LastJudgedUid";

// The one sign-in besides the password; absent "SignIn" is the password.
constexpr std::string_view kOAuthSignIn = "oauth2";

// Undoes joined() with a space. Runs of spaces and a trailing one give no empty scopes: "a  b "
// yields "a" and "b".
std::vector<std::string> splitScopes(std::string_view text)
{
    std::vector<std::string> scopes;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        // A space at the very front means an empty piece, which is skipped. With no space left,
        // find() gives npos, and substr(0, npos) takes the whole rest as the last scope.
        if (space != 0)
            scopes.emplace_back(text.substr(0, space));
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    }
    return scopes;
}

// The id is used as it stands, so id "3" gives the key that ends in "\3".
std::string accountKey(std::string_view id)
{
    return std::string(AccountStore::kAccountsKey) + '\\' + std::string(id);
}

// The separator goes in once there is text before it, so one part stands alone and no parts give
// an empty string.
std::string joined(const std::vector<std::string>& parts, char separator)
{
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty())
            text += separator;
        text += part;
    }
    return text;
}

// The settings of one account as they are written, progress aside, and the names of those
// it does not have (a password account has no "SignIn" nor any OAuth value), to remove.
SettingsKeyChange accountValues(const MailAccount& account)
{
    const imap::AccountAddress& address = account.address;
    SettingsKeyChange change{accountKey(account.id),
                             {
                                 {kSecurity, std::string(imap::securityName(address.security))},
                                 {kHost, address.host},
                                 {kPort, std::uint32_t{address.port}},
                                 {kUser, address.user},
                                 {kMailbox, address.mailbox},
                                 {kFingerprint, account.acceptedFingerprint},
                             },
                             {}};
    // An empty value has to be named for removal: left out of the change, the value of an earlier
    // version of the account would stay in the settings and be read back.
    const auto optional = [&change](const char* name, const std::string& value) {
        if (value.empty())
            change.removed.emplace_back(name);
        else
            change.values.emplace_back(name, value);
    };
    optional(kProvider, account.providerId);
    // An account switched from OAuth to a password sheds every OAuth value, what its tokens were
    // given for included. "SignIn" must go too, since read() takes its presence as the mark of an
    // OAuth account.
    if (!account.oauth) {
        change.removed.insert(change.removed.end(), {kSignIn, kAuthorizationUrl, kTokenUrl, kScopes, kClientId, kSasl,
                                                     kRedirectUri, kClientSecret, kTokensFor});
        return change;
    }
    const signin::OAuthSettings& oauth = *account.oauth;
    // "OAuthTokensFor" is neither set nor removed here: it tells of the last sign-in, not of the
    // present settings, so after an edit it can differ from signInFor().
    change.values.insert(change.values.end(), {
                                                  {kSignIn, std::string(kOAuthSignIn)},
                                                  {kAuthorizationUrl, oauth.authorizationUrl},
                                                  {kTokenUrl, oauth.tokenUrl},
                                                  {kScopes, joined(oauth.scopes, ' ')},
                                                  {kClientId, oauth.clientId},
                                                  {kSasl, std::string(imap::saslName(oauth.sasl))},
                                              });
    optional(kRedirectUri, oauth.redirectUri);
    optional(kClientSecret, oauth.clientSecret);
    return change;
}

} // namespace

std::string signInFor(const MailAccount& account)
{
    if (!account.oauth)
        return {};
    // None of the four holds a line break; the user is last, since it may hold anything else.
    return account.oauth->tokenUrl + '\n' + account.oauth->clientId + '\n' + account.address.host + '\n' +
           account.address.user;
}

AccountStore::AccountStore(SettingsStore& settings) : settings_(settings) {}

// Reads the list in its stored order and passes over empty and repeated ids: "3,,1,3" gives "3"
// and "1". A missing list counts as an empty one.
std::vector<std::string> AccountStore::ids() const
{
    std::vector<std::string> ids;
    const std::string list = settings_.readText(kAccountsKey, kIds).value_or("");
    // A view into `list`, which therefore has to stay unchanged until the loop ends.
    std::string_view rest = list;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view id = rest.substr(0, comma);
        if (!id.empty() && std::ranges::find(ids, id) == ids.end())
            ids.emplace_back(id);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return ids;
}

// Rebuilds one account, or gives none as soon as a required value is missing or unfit. The
// fingerprint and the provider may be absent and then read as empty.
std::optional<MailAccount> AccountStore::read(const std::string& id) const
{
    const std::string key = accountKey(id);
    const auto security = imap::securityNamed(settings_.readText(key, kSecurity).value_or(""));
    const auto host = settings_.readText(key, kHost);
    const auto port = settings_.readNumber(key, kPort);
    const auto user = settings_.readText(key, kUser);
    const auto mailbox = settings_.readText(key, kMailbox);
    // The port is checked before it is narrowed to 16 bits: 66529 would otherwise turn into 993
    // without notice.
    if (!security || !host || !port || *port > 0xFFFF || !user || !mailbox)
        return std::nullopt;
    MailAccount account{id,
                        {*security, *user, *host, static_cast<std::uint16_t>(*port), *mailbox},
                        settings_.readText(key, kFingerprint).value_or(""),
                        std::nullopt,
                        settings_.readText(key, kProvider).value_or("")};
    // Without "SignIn" the account keeps an empty `oauth`, which means a password account.
    if (const std::optional<std::string> signIn = settings_.readText(key, kSignIn)) {
        // An unknown sign-in drops the whole entry; going on would return it as a password
        // account.
        if (*signIn != kOAuthSignIn)
            return std::nullopt;
        const auto authorizationUrl = settings_.readText(key, kAuthorizationUrl);
        const auto tokenUrl = settings_.readText(key, kTokenUrl);
        const auto scopes = settings_.readText(key, kScopes);
        const auto clientId = settings_.readText(key, kClientId);
        const auto sasl = imap::saslNamed(settings_.readText(key, kSasl).value_or(""));
        // Without its endpoints the account could neither sign in nor renew its tokens.
        if (!authorizationUrl || authorizationUrl->empty() || !tokenUrl || tokenUrl->empty() || !scopes || !clientId ||
            !sasl)
            return std::nullopt;
        account.oauth = signin::OAuthSettings{*authorizationUrl,
                                              *tokenUrl,
                                              splitScopes(*scopes),
                                              *clientId,
                                              *sasl,
                                              settings_.readText(key, kRedirectUri).value_or(""),
                                              settings_.readText(key, kClientSecret).value_or("")};
    }
    try {
        imap::requireUsable(account.address);
    } catch (const imap::AddressError&) {
        // A file edited by hand (or damaged) never makes the program send a password where
        // the dialog would not have let it.
        return std::nullopt;
    }
    return account;
}

std::vector<MailAccount> AccountStore::accounts() const
{
    std::vector<MailAccount> accounts;
    // An entry that read() refuses is left out of the result, but its id stays in the list. So
    // add() still counts past it, and update() can still replace it.
    for (const std::string& id : ids()) {
        if (auto account = read(id))
            accounts.push_back(std::move(*account));
    }
    return accounts;
}

MailAccount AccountStore::add(const imap::AccountAddress& address, const std::string& acceptedFingerprint)
{
    return add(MailAccount{{}, address, acceptedFingerprint, std::nullopt, {}});
}

// Checks the address before anything is read or written, so a refused account leaves the settings
// as they were.
MailAccount AccountStore::add(MailAccount account)
{
    imap::requireUsable(account.address);
    std::vector<std::string> ids = this->ids();
    // Past every id in the list too, should "NextId" have been lost.
    std::uint32_t next = std::max<std::uint32_t>(settings_.readNumber(kAccountsKey, kNextId).value_or(1), 1);
    // With "NextId" lost and the list "1,3,4", `next` goes from 1 to 2, 4 and 5; the account gets
    // id 5 and "NextId" becomes 6. The test for `end` passes over an id that is not wholly a
    // number, such as "7x".
    for (const std::string& id : ids) {
        std::uint32_t number = 0;
        const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
        if (error == std::errc() && end == id.data() + id.size() && number >= next)
            next = number + 1;
    }
    // Must come before accountValues(), which builds the settings key from the id.
    account.id = std::to_string(next);
    ids.push_back(account.id);
    SettingsKeyChange values = accountValues(account);
    // A key left behind by a hand edit loses its old progress.
    values.removed.insert(values.removed.end(), {kUidValidity, kLastJudgedUid});
    // The list, the next id and the account's values go out in one write, so the list does not
    // come to name an account whose values were never stored.
    settings_.write({
        {std::string(kAccountsKey), {{kIds, joined(ids, ',')}, {kNextId, next + 1}}, {}},
        std::move(values),
    });
    return account;
}

bool AccountStore::update(const MailAccount& account)
{
    imap::requireUsable(account.address);
    const std::vector<std::string> ids = this->ids();
    if (std::ranges::find(ids, account.id) == ids.end())
        return false;
    // Read before the write, which replaces the old address needed for the comparison below.
    const std::optional<MailAccount> stored = read(account.id);
    SettingsKeyChange values = accountValues(account);
    // The last judged UID counts within one mailbox, so it means nothing at another address. A
    // stored entry that cannot be read gives no address to compare and loses its progress too. A
    // change of the fingerprint or sign-in alone keeps it.
    if (!stored || stored->address != account.address)
        values.removed.insert(values.removed.end(), {kUidValidity, kLastJudgedUid});
    settings_.write({std::move(values)});
    return true;
}

void AccountStore::remove(std::string_view id)
{
    std::vector<std::string> ids = this->ids();
    const auto found = std::ranges::find(ids, id);
    if (found == ids.end())
        return;
    ids.erase(found);
    // "NextId" is not touched, which keeps the removed id from being given again. The names to
    // remove are asked of the store rather than listed here, so the progress and the tokens'
    // record go as well.
    settings_.write({
        {std::string(kAccountsKey), {{kIds, joined(ids, ',')}}, {}},
        {accountKey(id), {}, settings_.valueNames(accountKey(id))},
    });
}

std::optional<std::string> AccountStore::tokensFor(std::string_view id) const
{
    return settings_.readText(accountKey(id), kTokensFor);
}

void AccountStore::saveTokensFor(std::string_view id, const std::string& signIn)
{
    const std::vector<std::string> ids = this->ids();
    // The id is looked up first because a sign-in can end after its account was removed; writing
    // then would bring back a key that no list entry leads to.
    if (std::ranges::find(ids, id) == ids.end())
        return;
    settings_.write(accountKey(id), kTokensFor, signIn);
}

std::optional<AccountProgress> AccountStore::progress(std::string_view id) const
{
    const std::string key = accountKey(id);
    const auto uidValidity = settings_.readNumber(key, kUidValidity);
    const auto lastJudgedUid = settings_.readNumber(key, kLastJudgedUid);
    // Half a pair counts as no progress, since a UID can be compared only under the UIDVALIDITY it
    // was given in.
    if (!uidValidity || !lastJudgedUid)
        return std::nullopt;
    return AccountProgress{*uidValidity, *lastJudgedUid};
}

void AccountStore::saveProgress(std::string_view id, const AccountProgress& progress)
{
    const std::vector<std::string> ids = this->ids();
    if (std::ranges::find(ids, id) == ids.end())
        return;
    // Both numbers go out in one write, so a new UIDVALIDITY is never stored beside the last UID
    // of the old one.
    settings_.write(accountKey(id), {{kUidValidity, progress.uidValidity}, {kLastJudgedUid, progress.lastJudgedUid}});
}

} // namespace quellix::mail
