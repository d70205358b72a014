// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/base64.h"
#include "text/secret_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using quellix::text::appendBase64;
using quellix::text::Base64Form;

// Checks that appendBase64 encodes whole and partial last groups, in the padded form it uses by
// default and in the URL form, and that it adds to its target, be that a std::string or a
// SecretText.
TEST(Base64, EncodesEveryLengthOfTheLastGroupInEitherForm)
{
    // RFC 4648's own test vectors, and bytes that use each alphabet's last characters.
    const std::string_view lastCharacters("\xFB\xFF\xBF\x00\x01", 5);
    // In the last row FB FF BF splits into the six-bit values 62 63 62 63, which read "+/+/" or
    // "-_-_"; the two bytes left over give "AAE" and one "=" of padding.
    const struct {
        std::string_view bytes;
        std::string_view padded;
        std::string_view url;
    } cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {lastCharacters, "+/+/AAE=", "-_-_AAE"},
    };
    for (const auto& c : cases) {
        std::string padded;
        appendBase64(c.bytes, padded);
        EXPECT_EQ(padded, c.padded) << c.bytes;
        // A fresh string, since the call appends and would otherwise continue the padded text.
        std::string url;
        appendBase64(c.bytes, url, Base64Form::UrlWithoutPadding);
        EXPECT_EQ(url, c.url) << c.bytes;
    }
}

TEST(Base64, AppendsToASecretAfterWhatItHolds)
{
    quellix::text::SecretText secret("x");
    // Seven bytes make two full groups and one byte over, hence the "AQ==" at the end.
    appendBase64(std::string_view("user=a\x01", 7), secret);
    EXPECT_EQ(secret.view(), "xdXNlcj1hAQ==");
}

} // namespace
