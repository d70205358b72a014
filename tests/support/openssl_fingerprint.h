// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/command_output.h"

#include <gtest/gtest.h>

#include <string>

namespace quellix::test {

// The SHA-256 fingerprint openssl shows for the certificate in `file` (`form` "PEM" or "DER"),
// what follows its "Fingerprint=": upper-case hex pairs joined by ':'. Empty, and the test
// failed, when openssl cannot read the file.
inline std::string opensslFingerprint(const std::string& file, const std::string& form = "PEM")
{
    const CommandOutput shown = commandOutput({"openssl", "x509", "-inform", form, "-in", file, "-noout",
                                               "-fingerprint", "-sha256"});
    EXPECT_EQ(shown.exitCode, 0) << shown.text;
    const std::size_t at = shown.text.find('=');
    std::string fingerprint = at == std::string::npos ? std::string() : shown.text.substr(at + 1);
    while (!fingerprint.empty() && (fingerprint.back() == '\n' || fingerprint.back() == '\r'))
        fingerprint.pop_back();
    return fingerprint;
}

} // namespace quellix::test
