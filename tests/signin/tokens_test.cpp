// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/tokens.h"

#include <gtest/gtest.h>

#include <string>

namespace quellix::signin {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

// Checks that tokenRecord and parseTokenRecord undo each other, that parseTokenRecord gives
// nothing for text of another shape, and when needsRenewal asks for a new access token. A record
// is four lines, each ended by a line break: a heading with a version number, the expiry in
// seconds, the access token and the refresh token.
TEST(Tokens, ARecordReadsBackAsTheTokensItWasMadeOf)
{
    Tokens tokens;
    tokens.accessToken = std::string_view("eyJhbGciOi.access-part_1");
    tokens.refreshToken = std::string_view("refresh/token+2=");
    tokens.expiry = system_clock::time_point(seconds(1798761600));
    const std::optional<Tokens> read = parseTokenRecord(tokenRecord(tokens).view());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->accessToken, tokens.accessToken);
    EXPECT_EQ(read->refreshToken, tokens.refreshToken);
    EXPECT_EQ(read->expiry, tokens.expiry);

    // Tokens without a refresh token still make a valid record, unlike a record that lacks the
    // fourth line, which the next test expects to be refused.
    Tokens noRefresh = tokens;
    noRefresh.refreshToken.clear();
    const std::optional<Tokens> readNoRefresh = parseTokenRecord(tokenRecord(noRefresh).view());
    ASSERT_TRUE(readNoRefresh.has_value());
    EXPECT_TRUE(readNoRefresh->refreshToken.empty());
}

TEST(Tokens, ARecordNotMadeByTheProgramIsRefused)
{
    const std::string good = "quellix-tokens 1\n1798761600\naccess\nrefresh\n";
    // Shows that the base form is accepted, so that the near copies below are refused for their
    // one change, such as a missing last line break or an "x" after the digits of the expiry.
    ASSERT_TRUE(parseTokenRecord(good).has_value());
    for (const std::string& record : {
             std::string(""),
             std::string("a password, stored before tokens were"),
             std::string("quellix-tokens 2\n1798761600\naccess\nrefresh\n"),
             std::string("quellix-tokens 1\n1798761600\naccess\n"),
             std::string("quellix-tokens 1\n1798761600\naccess\nrefresh"),
             std::string("quellix-tokens 1\n1798761600\naccess\nrefresh\nmore\n"),
             std::string("quellix-tokens 1\nsoon\naccess\nrefresh\n"),
             std::string("quellix-tokens 1\n\naccess\nrefresh\n"),
             std::string("quellix-tokens 1\n17987x\naccess\nrefresh\n"),
         })
        EXPECT_FALSE(parseTokenRecord(record).has_value()) << record;
}

TEST(Tokens, AnAccessTokenIsRenewedWhenItExpiresWithinTheMargin)
{
    const system_clock::time_point now = system_clock::time_point(seconds(1'000'000));
    Tokens tokens;
    tokens.accessToken = std::string_view("access");
    struct Case {
        int expiresIn;
        bool renew;
    };
    // The margin is 60 seconds and includes its end: 60 left renews, 61 does not.
    for (const Case c :
         {Case{-10, true}, Case{0, true}, Case{59, true}, Case{60, true}, Case{61, false}, Case{3600, false}}) {
        tokens.expiry = now + seconds(c.expiresIn);
        EXPECT_EQ(needsRenewal(tokens, now), c.renew) << c.expiresIn;
    }
    Tokens none;
    // With an hour left, only the missing access token can call for renewal.
    none.expiry = now + seconds(3600);
    EXPECT_TRUE(needsRenewal(none, now)) << "no access token at all";
}

} // namespace
} // namespace quellix::signin
