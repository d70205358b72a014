// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/account_store.h"

#include "platform/file_io.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quellix::mail {
namespace {

using imap::AccountAddress;
using imap::Security;

const AccountAddress kTlsAccount{Security::Tls, "ann@example.org", "imap.example.org", 993, "INBOX"};
const AccountAddress kStartTlsAccount{Security::StartTls, "bob", "mail.example.net", 143, "Lists/Spam"};
// Plain goes with a loopback host here because add() refuses a plain account whose host is
// imap.example.org.
const AccountAddress kPlainAccount{Security::Plain, "carol", "127.0.0.1", 10143, "INBOX"};

// Each value has content and there are two scopes, so a value lost in storage or a wrong separator
// between scopes shows up in the comparison.
const signin::OAuthSettings kOAuth{"https://accounts.example.org/auth",
                                   "https://accounts.example.org/token",
                                   {"https://mail.example.org/", "openid"},
                                   "client-1",
                                   imap::Authentication::XOAuth2,
                                   "http://127.0.0.1:8400/",
                                   "desktop-client-secret"};

// The values of a stored OAuth account, as one with kOAuth's settings is written.
std::vector<std::pair<std::string, SettingsValue>> oauthValues()
{
    // Spelled out by hand and not produced by AccountStore, so the damage cases can drop or
    // override single values. The two scopes are one text with a space between them.
    return {{"SignIn", std::string("oauth2")},        {"OAuthAuthorizationUrl", kOAuth.authorizationUrl},
            {"OAuthTokenUrl", kOAuth.tokenUrl},       {"OAuthScopes", std::string("https://mail.example.org/ openid")},
            {"OAuthClientId", kOAuth.clientId},       {"OAuthSasl", std::string("xoauth2")},
            {"OAuthRedirectUri", kOAuth.redirectUri}, {"OAuthClientSecret", kOAuth.clientSecret}};
}

std::string accountKey(const std::string& id)
{
    return std::string(AccountStore::kAccountsKey) + '\\' + id;
}

std::vector<std::string> idsOf(const std::vector<MailAccount>& accounts)
{
    std::vector<std::string> ids;
    for (const MailAccount& account : accounts)
        ids.push_back(account.id);
    return ids;
}

// GoogleTest makes a new fixture for each test, so each has a settings file of its own and gives
// ids from "1". Tests act through store_, then look at raw values through settings_ or at what
// reached the file through a second store.
class AccountStoreTest : public ::testing::Test {
protected:
    // What a later run of the program reads from the same file.
    std::vector<MailAccount> accountsReadAfresh() const
    {
        // A second SettingsStore on the same path sees what is in the file, not what settings_ may
        // hold in memory, so a change that was never written fails the comparison.
        SettingsStore settings(path_);
        return AccountStore(settings).accounts();
    }

    std::string fileText() const
    {
        // A file that cannot be read counts as empty text, so a test can compare before and after
        // even when nothing has been written yet.
        const auto file = readWholeFile(path_, ReadAccess::ReadOnly);
        return file ? file->bytes : std::string();
    }

    // Declaration order matters: path_ is made from folder_, settings_ from path_ and store_ from
    // settings_. Destruction runs the other way, so the folder outlives the stores that use it.
    test::TempFolder folder_;
    const std::string path_ = folder_.file("settings.reg");
    SettingsStore settings_{path_};
    AccountStore store_{settings_};
};

TEST_F(AccountStoreTest, AccountsComeBackInTheOrderAddedWithTheirFingerprints)
{
    const MailAccount first = store_.add(kTlsAccount, "AB:CD:EF");
    const MailAccount second = store_.add(kStartTlsAccount, "");
    const MailAccount third = store_.add(kPlainAccount, "");
    const std::vector<MailAccount> expected = {{"1", kTlsAccount, "AB:CD:EF"},
                                               {"2", kStartTlsAccount, ""},
                                               {"3", kPlainAccount, ""}};
    EXPECT_EQ((std::vector<MailAccount>{first, second, third}), expected);
    EXPECT_EQ(store_.accounts(), expected);
    EXPECT_EQ(accountsReadAfresh(), expected);
}

TEST_F(AccountStoreTest, AnAccountsSignInComesBackAsItWasStoredAndGoesWhenItBecomesAPassword)
{
    // The counterpart to kOAuth: the other SASL mechanism, a single scope, and an empty redirect
    // address and client secret, which must come back empty although no value is written for them.
    signin::OAuthSettings bearer = kOAuth;
    bearer.sasl = imap::Authentication::OAuthBearer;
    bearer.redirectUri.clear();
    bearer.clientSecret.clear();
    bearer.scopes = {"mail"};
    const MailAccount gmail = store_.add({{}, kTlsAccount, "", kOAuth, "gmail"});
    const MailAccount other = store_.add({{}, kStartTlsAccount, "AB:CD", bearer, ""});
    const MailAccount password = store_.add(kPlainAccount, "");
    const std::vector<MailAccount> expected = {{"1", kTlsAccount, "", kOAuth, "gmail"},
                                               {"2", kStartTlsAccount, "AB:CD", bearer, ""},
                                               {"3", kPlainAccount, "", std::nullopt, ""}};
    EXPECT_EQ((std::vector<MailAccount>{gmail, other, password}), expected);
    EXPECT_EQ(accountsReadAfresh(), expected);
    EXPECT_EQ(settings_.readText(accountKey("1"), "OAuthScopes"), "https://mail.example.org/ openid");
    EXPECT_EQ(settings_.readText(accountKey("2"), "OAuthSasl"), "oauthbearer");
    // Empty values are not written.
    EXPECT_EQ(settings_.readText(accountKey("1"), "OAuthClientSecret"), "desktop-client-secret");
    EXPECT_FALSE(settings_.readText(accountKey("2"), "OAuthRedirectUri"));
    EXPECT_FALSE(settings_.readText(accountKey("2"), "OAuthClientSecret"));
    EXPECT_FALSE(settings_.readText(accountKey("2"), "Provider"));

    // What its tokens were given for, kept apart from the account's values.
    store_.saveTokensFor("1", signInFor(gmail));
    EXPECT_EQ(store_.tokensFor("1"), signInFor(gmail));
    EXPECT_EQ(accountsReadAfresh(), expected);
    EXPECT_FALSE(store_.tokensFor("2"));
    // signInFor() tells apart what tokens may not go to.
    for (const auto& change : std::vector<std::function<void(MailAccount&)>>{
             [](MailAccount& a) { a.oauth->tokenUrl += "x"; }, [](MailAccount& a) { a.oauth->clientId += "x"; },
             [](MailAccount& a) { a.address.host += "x"; }, [](MailAccount& a) { a.address.user += "x"; }}) {
        // Each change starts from a fresh copy of gmail, so the token address, client id, host and
        // user are each shown to matter alone.
        MailAccount elsewhere = gmail;
        change(elsewhere);
        EXPECT_NE(signInFor(elsewhere), signInFor(gmail));
    }
    EXPECT_EQ(signInFor(password), "");

    // Back to the password: no value of the sign-in stays behind.
    MailAccount changed = gmail;
    changed.oauth.reset();
    changed.providerId.clear();
    ASSERT_TRUE(store_.update(changed));
    EXPECT_EQ(accountsReadAfresh().at(0), changed);
    // Comparing the accounts might not notice leftovers beside a password sign-in, so the value
    // names under the key are checked as well.
    for (const std::string& name : settings_.valueNames(accountKey("1")))
        EXPECT_FALSE(name.starts_with("OAuth") || name == "SignIn" || name == "Provider") << name;
}

TEST_F(AccountStoreTest, AnAccountStoredBeforeSignInsWereKnownReadsAsThePasswordAccountItWas)
{
    // Written as a program without sign-ins wrote it.
    settings_.write({{std::string(AccountStore::kAccountsKey), {{"Ids", std::string("1")}, {"NextId", 2U}}, {}},
                     {accountKey("1"),
                      {{"Security", std::string("tls")},
                       {"Host", kTlsAccount.host},
                       {"Port", 993U},
                       {"User", kTlsAccount.user},
                       {"Mailbox", kTlsAccount.mailbox},
                       {"Fingerprint", std::string("AB:CD")},
                       {"UidValidity", 7U},
                       {"LastJudgedUid", 40U}},
                      {}}});
    const std::string before = fileText();
    const MailAccount expected{"1", kTlsAccount, "AB:CD", std::nullopt, ""};
    EXPECT_EQ(accountsReadAfresh(), std::vector<MailAccount>{expected});
    // store_ was made before these values were written, so it has to read them after its
    // construction. UidValidity 7 and LastJudgedUid 40 become {7, 40}.
    EXPECT_EQ(store_.progress("1"), (AccountProgress{7, 40}));
    // Kept unchanged, it is written as it was.
    ASSERT_TRUE(store_.update(expected));
    // The whole text is compared, so update() may neither add sign-in values to a password account
    // nor drop its progress when the address stays the same.
    EXPECT_EQ(fileText(), before);
}

TEST_F(AccountStoreTest, AnIdIsNeverGivenAgainAfterItsAccountWasRemoved)
{
    store_.add(kTlsAccount, "");
    store_.add(kStartTlsAccount, "");
    store_.remove("2");
    // Id 2 is free again at this point, yet the next account gets 3: ids come from a counter and
    // not from the ids in use.
    EXPECT_EQ(store_.add(kPlainAccount, "").id, "3");
    store_.remove("1");
    store_.remove("3");
    EXPECT_TRUE(store_.accounts().empty());
    // Nor in a later run.
    SettingsStore later(path_);
    // The list is empty and the store is new, so the 4 has to come from the counter kept in the
    // file.
    EXPECT_EQ(AccountStore(later).add(kTlsAccount, "").id, "4");
}

TEST_F(AccountStoreTest, ProgressIsKeptPerAccountAndDroppedWhenTheAddressChanges)
{
    // In IMAP a UID has meaning only within one mailbox and its UIDVALIDITY, so changes that may
    // lead to another mailbox drop the progress. The accepted fingerprint is no part of the
    // address and leaves the progress alone.
    const struct {
        const char* change;
        std::function<void(MailAccount&)> apply;
        bool progressKept;
    } cases[] = {
        {"nothing", [](MailAccount&) {}, true},
        {"the fingerprint", [](MailAccount& a) { a.acceptedFingerprint = "01:02"; }, true},
        {"the host", [](MailAccount& a) { a.address.host = "imap2.example.org"; }, false},
        {"the port", [](MailAccount& a) { a.address.port = 1993; }, false},
        {"the security", [](MailAccount& a) { a.address.security = Security::StartTls; }, false},
        {"the user", [](MailAccount& a) { a.address.user = "ann2@example.org"; }, false},
        {"the mailbox", [](MailAccount& a) { a.address.mailbox = "Other"; }, false},
    };
    const AccountProgress progress{7, 42};
    const MailAccount other = store_.add(kStartTlsAccount, "");
    store_.saveProgress(other.id, {3, 9});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Accounts of earlier passes stay, so ids run from 2 to 8 and the newest is the last one
        // stored. The second pass adds the same address as the first, whose progress is still
        // there, and must start with none: progress belongs to the id, not to the address.
        MailAccount account = store_.add(kTlsAccount, "");
        EXPECT_EQ(store_.progress(account.id), std::nullopt);
        store_.saveProgress(account.id, progress);
        EXPECT_EQ(store_.progress(account.id), progress);
        c.apply(account);
        ASSERT_TRUE(store_.update(account));
        EXPECT_EQ(store_.progress(account.id), c.progressKept ? std::optional(progress) : std::nullopt);
        const std::vector<MailAccount> stored = accountsReadAfresh();
        ASSERT_FALSE(stored.empty());
        EXPECT_EQ(stored.back(), account);
        EXPECT_EQ(store_.progress(other.id), (AccountProgress{3, 9}));
    }
}

TEST_F(AccountStoreTest, RemovingAnAccountRemovesItsValuesAndItsProgress)
{
    const MailAccount kept = store_.add(kTlsAccount, "");
    const MailAccount removed = store_.add(kStartTlsAccount, "11:22:33");
    store_.saveProgress(removed.id, {5, 6});
    store_.remove(removed.id);
    EXPECT_EQ(idsOf(accountsReadAfresh()), std::vector<std::string>{kept.id});
    EXPECT_EQ(store_.progress(removed.id), std::nullopt);
    EXPECT_TRUE(settings_.valueNames(accountKey(removed.id)).empty());
    // The kept account has another host and no fingerprint, so either text found in the file would
    // be a leftover of the removed one.
    EXPECT_EQ(fileText().find(kStartTlsAccount.host), std::string::npos);
    EXPECT_EQ(fileText().find("11:22:33"), std::string::npos);
    // A check that ends after the removal keeps nothing for the account.
    store_.saveProgress(removed.id, {5, 7});
    // Writing the progress would bring the key back for an id that is no longer listed.
    EXPECT_TRUE(settings_.valueNames(accountKey(removed.id)).empty());
}

TEST_F(AccountStoreTest, AChangeToAnAccountNotStoredIsRefused)
{
    store_.add(kTlsAccount, "");
    // update() answers an unknown id with false and must not create a key for it; removing such an
    // id leaves the existing accounts as they are.
    EXPECT_FALSE(store_.update({"9", kTlsAccount, ""}));
    EXPECT_TRUE(settings_.valueNames(accountKey("9")).empty());
    store_.remove("9");
    EXPECT_EQ(idsOf(store_.accounts()), std::vector<std::string>{"1"});
}

TEST_F(AccountStoreTest, AnAddressNoConnectionMayBeMadeToIsNeitherAddedNorStored)
{
    const std::string before = fileText();
    AccountAddress plainToRemote = kPlainAccount;
    plainToRemote.host = "imap.example.org";
    EXPECT_THROW(store_.add(plainToRemote, ""), imap::AddressError);
    // The refusal has to come before anything is written, the next id included, or the file would
    // differ.
    EXPECT_EQ(fileText(), before);
    MailAccount account = store_.add(kTlsAccount, "");
    account.address = plainToRemote;
    EXPECT_THROW((void)store_.update(account), imap::AddressError);
    EXPECT_EQ(accountsReadAfresh().at(0).address, kTlsAccount);
}

TEST_F(AccountStoreTest, AnEntryThatCannotBeReadIsLeftOutAndTheOthersStay)
{
    // The damage is written through SettingsStore, past the checks of add() and update(), to show
    // that accounts() checks the values again when it reads them.
    const struct {
        const char* damage;
        std::function<void(SettingsStore&, const std::string& key)> apply;
    } cases[] = {
        {"an unknown security",
         [](SettingsStore& s, const std::string& key) { s.write(key, "Security", std::string("ssl3")); }},
        {"no host", [](SettingsStore& s, const std::string& key) { s.remove(key, "Host"); }},
        {"a port past 65535",
         [](SettingsStore& s, const std::string& key) { s.write(key, "Port", std::uint32_t{70000}); }},
        {"a port written as text",
         [](SettingsStore& s, const std::string& key) { s.write(key, "Port", std::string("993")); }},
        {"plain to a host elsewhere",
         [](SettingsStore& s, const std::string& key) {
             s.write(key, {{"Security", std::string("plain")}, {"Host", std::string("imap.example.org")}});
         }},
        {"an unknown sign-in",
         [](SettingsStore& s, const std::string& key) { s.write(key, "SignIn", std::string("kerberos")); }},
        {"OAuth without its token address",
         [](SettingsStore& s, const std::string& key) {
             auto values = oauthValues();
             // The other values stay valid, so the missing token address is the one reason for
             // leaving the entry out.
             std::erase_if(values, [](const auto& value) { return value.first == "OAuthTokenUrl"; });
             s.write(key, values);
         }},
        {"OAuth with an empty authorization address",
         [](SettingsStore& s, const std::string& key) {
             auto values = oauthValues();
             // oauthValues() already holds this name; the case relies on the later entry of the
             // list being the one that takes effect.
             values.emplace_back("OAuthAuthorizationUrl", std::string());
             s.write(key, values);
         }},
        {"OAuth with an unknown SASL mechanism",
         [](SettingsStore& s, const std::string& key) {
             auto values = oauthValues();
             values.emplace_back("OAuthSasl", std::string("plain"));
             s.write(key, values);
         }},
        {"no values at all",
         [](SettingsStore& s, const std::string& key) {
             // The id stays in the Ids list, so the store meets an entry that is listed but has
             // nothing behind it.
             for (const std::string& name : s.valueNames(key))
                 s.remove(key, name);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        // Each case has its own folder and store, so ids start at 1 again: the damaged account is
        // 2, between two intact ones, and the next new id is 4.
        test::TempFolder folder;
        SettingsStore settings(folder.file("settings.reg"));
        AccountStore store(settings);
        const MailAccount before = store.add(kTlsAccount, "");
        const MailAccount damaged = store.add(kStartTlsAccount, "");
        const MailAccount after = store.add(kPlainAccount, "");
        c.apply(settings, accountKey(damaged.id));
        EXPECT_EQ(store.accounts(), (std::vector<MailAccount>{before, after}));
        // The damaged entry keeps its id: a new account does not take it over.
        EXPECT_EQ(store.add(kTlsAccount, "").id, "4");
    }
}

TEST_F(AccountStoreTest, AnIdListedTwiceOrEmptyCountsOnce)
{
    store_.add(kTlsAccount, "");
    // Split at the commas this gives "1", "", "1" and "": the empty parts and the repeat drop out,
    // which leaves one account.
    settings_.write(AccountStore::kAccountsKey, "Ids", std::string("1,,1,"));
    EXPECT_EQ(idsOf(store_.accounts()), std::vector<std::string>{"1"});
}

} // namespace
} // namespace quellix::mail
