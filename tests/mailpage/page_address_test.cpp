// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/page_address.h"

#include <gtest/gtest.h>

#include <string_view>

namespace quellix::mailpage {
namespace {

TEST(PageAddress, TellsInboxAndContactsPagesByWordsInTheAddress)
{
    struct Case {
        std::string_view address;
        bool inbox;
        bool contacts;
    };
    const Case cases[] = {
        {"https://mail.example.com/mail/inbox?fid=Inbox", true, false},
        {"HTTPS://MAIL.EXAMPLE.COM/INBOX", true, false},
        {"https://mail.example.com/InBox", true, false},
        {"https://mail.example.com/addressbook/list", false, true},
        {"https://mail.example.com/ADDRESS", false, true},
        {"https://mail.example.com/inbox/address", true, true},
        {"https://mail.example.com/inbo/x", false, false},
        {"https://mail.example.com/addres", false, false},
        {"https://mail.example.com/in box", false, false},
        {"inbox", true, false}, // the word may fill the whole address
        {"address", false, true},
        {"xinboxaddressx", true, true},
        {"", false, false},
        {"about:blank", false, false},
        // Only A to Z fold: a dotless capital I (UTF-8) is no "i".
        {"\xC4\xB0nbox", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isInboxAddress(c.address), c.inbox) << c.address;
        EXPECT_EQ(isContactsAddress(c.address), c.contacts) << c.address;
    }
}

} // namespace
} // namespace quellix::mailpage
