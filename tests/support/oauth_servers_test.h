// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/dovecot_server.h"
#include "support/glewlwyd_server.h"

#include <gtest/gtest.h>

#include <string>

namespace quellix::test {

// Tests against a real Dovecot that takes OAuth 2.0 access tokens from a real Glewlwyd: they
// skip where either cannot run, except that CI must have Glewlwyd.
class OAuthServersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = DovecotServer::unavailable(); !why.empty())
            GTEST_SKIP() << "no Dovecot to test against: " << why;
        if (const std::string why = GlewlwydServer::unavailable(); !why.empty()) {
            if (GlewlwydServer::requiredHere())
                FAIL() << "no Glewlwyd in CI: " << why;
            GTEST_SKIP() << "no Glewlwyd to test against: " << why;
        }
    }
};

} // namespace quellix::test
