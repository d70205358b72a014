// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/pkce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quellix::signin {
namespace {

// Checks the secrets behind PKCE: the S256 challenge against a published example, then the length,
// alphabet and randomness of the generated texts. The last test ties them together by recomputing
// the challenge from a new verifier.
bool isBase64Url(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

TEST(Pkce, TheS256ChallengeIsTheOneOfRfc7636sExample)
{
    EXPECT_EQ(s256Challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, RandomTextsAreBase64UrlOfTheirLengthWithoutPadding)
{
    // Base64 carries six bits per character, rounded up when there is no padding: 1 byte is 8 bits
    // and takes 2 characters, 16 bytes are 128 bits and take 22, 32 bytes are 256 bits and take
    // 43.
    struct Case {
        std::size_t bytes;
        std::size_t characters;
    };
    for (const Case c : {Case{1, 2}, Case{2, 3}, Case{3, 4}, Case{16, 22}, Case{32, 43}}) {
        SCOPED_TRACE(c.bytes);
        const text::SecretText first = randomBase64Url(c.bytes);
        EXPECT_EQ(first.size(), c.characters);
        EXPECT_TRUE(isBase64Url(first.view())) << first.view();
    }
    // 128 bits each: two alike would mean no randomness at all.
    EXPECT_NE(randomBase64Url(16), randomBase64Url(16));
}

TEST(Pkce, AVerifierIsLongEnoughAndItsChallengeIsItsS256)
{
    const Pkce pkce = newPkce();
    // RFC 7636 asks 43 to 128 characters of the unreserved set.
    EXPECT_EQ(pkce.verifier.size(), 43u);
    EXPECT_TRUE(isBase64Url(pkce.verifier.view()));
    // The provider later hashes the verifier and compares, so a challenge made from any other text
    // would make the sign-in fail.
    EXPECT_EQ(pkce.challenge, s256Challenge(pkce.verifier.view()));
    EXPECT_NE(newPkce().verifier, pkce.verifier);
}

} // namespace
} // namespace quellix::signin
