// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/account_address.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace quellix::imap {
namespace {

using ::testing::HasSubstr;

AccountAddress address(Security security, std::string user, std::string host, std::uint16_t port, std::string mailbox)
{
    return AccountAddress{security, std::move(user), std::move(host), port, std::move(mailbox)};
}

TEST(AccountAddress, ReadsEveryFormOfTheUrl)
{
    struct Case {
        const char* url;
        AccountAddress expected;
    };
    const Case cases[] = {
        {"imaps://ann@mail.example.org/INBOX", address(Security::Tls, "ann", "mail.example.org", 993, "INBOX")},
        {"imap://ann@mail.example.org/INBOX", address(Security::StartTls, "ann", "mail.example.org", 143, "INBOX")},
        {"IMAPS://ann@mail.example.org/INBOX", address(Security::Tls, "ann", "mail.example.org", 993, "INBOX")},
        {"imaps://ann@mail.example.org:1993/Spam", address(Security::Tls, "ann", "mail.example.org", 1993, "Spam")},
        {"imap://ann@mail.example.org:993/INBOX", address(Security::StartTls, "ann", "mail.example.org", 993, "INBOX")},
        // No mailbox: the inbox.
        {"imaps://ann@mail.example.org", address(Security::Tls, "ann", "mail.example.org", 993, "INBOX")},
        {"imaps://ann@mail.example.org/", address(Security::Tls, "ann", "mail.example.org", 993, "INBOX")},
        // The user and the mailbox are percent-decoded; a mailbox may stand in another.
        {"imaps://ann%40example.org@mail.example.org/Lists%2FQuellix%20news",
         address(Security::Tls, "ann@example.org", "mail.example.org", 993, "Lists/Quellix news")},
        {"imaps://ann@example.org@mail.example.org/INBOX/Old",
         address(Security::Tls, "ann@example.org", "mail.example.org", 993, "INBOX/Old")},
        {"imaps://%c3%a9l%C3%A8ve@mail.example.org/INBOX",
         address(Security::Tls, "\xC3\xA9l\xC3\xA8ve", "mail.example.org", 993, "INBOX")},
        // IPv6 stands in brackets and is kept without them.
        {"imaps://ann@[2001:db8::1]:995/INBOX", address(Security::Tls, "ann", "2001:db8::1", 995, "INBOX")},
        {"imaps://ann@[2001:db8::1]/INBOX", address(Security::Tls, "ann", "2001:db8::1", 993, "INBOX")},
        // imap:// to this machine is plain; imaps:// stays TLS.
        {"imap://ann@127.0.0.1:10143/INBOX", address(Security::Plain, "ann", "127.0.0.1", 10143, "INBOX")},
        {"imap://ann@127.8.9.10/INBOX", address(Security::Plain, "ann", "127.8.9.10", 143, "INBOX")},
        {"imap://ann@[::1]:10143/INBOX", address(Security::Plain, "ann", "::1", 10143, "INBOX")},
        {"imap://ann@LocalHost/INBOX", address(Security::Plain, "ann", "LocalHost", 143, "INBOX")},
        {"imaps://ann@127.0.0.1/INBOX", address(Security::Tls, "ann", "127.0.0.1", 993, "INBOX")},
        {"imap://ann@128.0.0.1/INBOX", address(Security::StartTls, "ann", "128.0.0.1", 143, "INBOX")},
    };
    for (const Case& c : cases) {
        try {
            EXPECT_EQ(parseAccountUrl(c.url), c.expected) << c.url;
        } catch (const AddressError& error) {
            ADD_FAILURE() << c.url << ": " << error.what();
        }
    }
}

TEST(AccountAddress, RefusesWhatIsNoUsableAddressAndSaysWhy)
{
    struct Case {
        const char* url;
        const char* because;
    };
    const Case cases[] = {
        {"", "begins with imaps:// or imap://"},
        {"https://ann@mail.example.org/INBOX", "begins with imaps:// or imap://"},
        {"imaps:/ann@mail.example.org", "begins with imaps:// or imap://"},
        {"imaps://mail.example.org/INBOX", "names no user"},
        {"imaps://@mail.example.org/INBOX", "names no user"},
        {"imaps://ann@/INBOX", "names no host"},
        {"imaps://ann:secret@mail.example.org/INBOX", "password"},
        {"imaps://ann@mail.example.org:/INBOX", "port \"\""},
        {"imaps://ann@mail.example.org:0/INBOX", "port \"0\""},
        {"imaps://ann@mail.example.org:65536/INBOX", "port \"65536\""},
        {"imaps://ann@mail.example.org:99x/INBOX", "port \"99x\""},
        {"imaps://ann@mail.example.org:-1/INBOX", "port \"-1\""},
        {"imaps://ann@2001:db8::1/INBOX", "in brackets"},
        {"imaps://ann@[2001:db8::1/INBOX", "closing ']'"},
        {"imaps://ann@[mail.example.org]/INBOX", "no IPv6 address"},
        {"imaps://ann@[::1]x/INBOX", "only \":PORT\""},
        {"imaps://ann@mail example.org/INBOX", "no host name"},
        {"imaps://ann%4@mail.example.org/INBOX", "'%'"},
        {"imaps://ann@mail.example.org/INBOX%zz", "'%'"},
        {"imaps://ann@mail.example.org/INBOX%", "'%'"},
        {"imaps://ann@mail.example.org/INBOX?x", "'?' or '#'"},
        {"imaps://ann@mail.example.org/INBOX#x", "'?' or '#'"},
        // A CR or LF would end an IMAP command inside the user name or the mailbox.
        {"imaps://ann%0D%0A@mail.example.org/INBOX", "control character"},
        {"imaps://ann@mail.example.org/IN%0ABOX", "control character"},
        {"imaps://ann@mail.example.org/IN\tBOX", "control character"},
    };
    for (const Case& c : cases) {
        try {
            const AccountAddress parsed = parseAccountUrl(c.url);
            ADD_FAILURE() << c.url << " was read as host " << parsed.host << ", user " << parsed.user;
        } catch (const AddressError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.because)) << c.url;
        }
    }
}

TEST(AccountAddress, WritesAUrlThatReadsBackTheSame)
{
    const AccountAddress addresses[] = {
        address(Security::Tls, "ann", "mail.example.org", 993, "INBOX"),
        address(Security::Tls, "ann@example.org", "mail.example.org", 1993, "Lists/Quellix news"),
        address(Security::StartTls, "a:b%c d", "mail.example.org", 143, "50% off?#"),
        address(Security::Plain, "ann", "::1", 10143, "INBOX"),
        address(Security::Plain, "ann", "127.0.0.1", 143, "\xC3\xA9t\xC3\xA9"),
        address(Security::Tls, "ann", "2001:db8::1", 993, "INBOX"),
    };
    for (const AccountAddress& original : addresses) {
        const std::string url = accountUrl(original);
        EXPECT_EQ(parseAccountUrl(url), original) << url;
    }
    EXPECT_EQ(accountUrl(address(Security::Tls, "ann@example.org", "mail.example.org", 993, "INBOX")),
              "imaps://ann%40example.org@mail.example.org/INBOX");
    EXPECT_EQ(accountUrl(address(Security::Plain, "ann", "::1", 10143, "A/B c")), "imap://ann@[::1]:10143/A/B%20c");
}

TEST(AccountAddress, KnowsTheLoopbackHostsByTheirLiteralAddress)
{
    for (const char* host :
         {"127.0.0.1", "127.255.0.9", "::1", "[::1]", "0:0:0:0:0:0:0:1", "::ffff:127.0.0.1", "localhost", "LOCALHOST"})
        EXPECT_TRUE(isLoopbackHost(host)) << host;
    for (const char* host : {"128.0.0.1", "10.0.0.1", "::2", "[::]", "::ffff:10.0.0.1", "localhost.example.org",
                             "127.0.0.1.example.org", "mail.example.org", "", "[", "[]"})
        EXPECT_FALSE(isLoopbackHost(host)) << host;
}

TEST(AccountAddress, UsableOnlyWithUserHostMailboxPortAndTlsOffThisMachine)
{
    struct Case {
        AccountAddress address;
        const char* because; // nullptr: usable
    };
    const Case cases[] = {
        {address(Security::Tls, "ann", "mail.example.org", 993, "INBOX"), nullptr},
        {address(Security::Plain, "ann", "127.0.0.1", 143, "INBOX"), nullptr},
        {address(Security::Plain, "ann", "[::1]", 143, "INBOX"), nullptr},
        {address(Security::Tls, "", "mail.example.org", 993, "INBOX"), "no user"},
        {address(Security::Tls, "ann", "", 993, "INBOX"), "no host"},
        {address(Security::Tls, "ann", "mail.example.org", 993, ""), "no mailbox"},
        {address(Security::Tls, "ann", "mail.example.org", 0, "INBOX"), "port 0"},
        {address(Security::Plain, "ann", "mail.example.org", 143, "INBOX"), "not to mail.example.org"},
    };
    for (const Case& c : cases) {
        if (c.because == nullptr) {
            EXPECT_NO_THROW(requireUsable(c.address)) << c.address.host;
            continue;
        }
        try {
            requireUsable(c.address);
            ADD_FAILURE() << "usable: " << c.because;
        } catch (const AddressError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.because));
        }
    }
    EXPECT_EQ(defaultPort(Security::Tls), 993);
    EXPECT_EQ(defaultPort(Security::StartTls), 143);
    EXPECT_EQ(defaultPort(Security::Plain), 143);
}

} // namespace
} // namespace quellix::imap
