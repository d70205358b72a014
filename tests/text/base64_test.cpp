// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/base64.h"
#include "text/secret_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using quellix::text::appendBase64;

TEST(Base64, EncodesEveryLengthOfTheLastGroupAsRfc4648Does)
{
    // RFC 4648's own test vectors, and bytes that use the alphabet's last characters.
    const struct {
        std::string_view bytes;
        std::string_view encoded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string_view("\xFB\xFF\xBF\x00\x01", 5), "+/+/AAE="},
    };
    for (const auto& c : cases) {
        std::string encoded;
        appendBase64(c.bytes, encoded);
        EXPECT_EQ(encoded, c.encoded) << c.bytes;
    }
}

TEST(Base64, UrlFormUsesItsAlphabetAndLeavesThePaddingOut)
{
    const struct {
        std::string_view bytes;
        std::string_view encoded;
    } cases[] = {
        {"", ""},
        {"f", "Zg"},
        {"fo", "Zm8"},
        {"foo", "Zm9v"},
        {std::string_view("\xFB\xFF\xBF\x00\x01", 5), "-_-_AAE"},
    };
    for (const auto& c : cases) {
        std::string encoded;
        appendBase64(c.bytes, encoded, quellix::text::Base64Form::UrlWithoutPadding);
        EXPECT_EQ(encoded, c.encoded) << c.bytes;
    }
}

TEST(Base64, AppendsToASecretAfterWhatItHolds)
{
    quellix::text::SecretText secret("x");
    appendBase64(std::string_view("user=a\x01", 7), secret);
    EXPECT_EQ(secret.view(), "xdXNlcj1hAQ==");
}

} // namespace
