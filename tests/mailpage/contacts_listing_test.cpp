// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/contacts_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quellix::mailpage {
namespace {

using Strings = std::vector<std::string>;

// Builds a small contacts page with one span per name and returns it for the listing under test.
// The <BR> after each name is needed: the contact name scan drops the last four characters before
// the closing span, so without it "Ann Lee" would come back as "Ann".
std::string contactsPage(const Strings& names)
{
    std::string page = "<HEAD></HEAD><BODY><DIV id=contacts>";
    for (const std::string& name : names)
        page += "<SPAN class=contactname>" + name + "<BR></SPAN>";
    return page + "</DIV></BODY>\r\n";
}

TEST(UnknownContactNames, ListsWhatNeitherSenderListEqualsLowerCased)
{
    const struct {
        const char* what;
        Strings names;
        RuleList friends;
        RuleList notFriends;
        Strings expected;
    } cases[] = {
        {"empty lists know nobody; the names are lower-cased", {"Ann Lee", "BOB"}, {}, {}, {"ann lee", "bob"}},
        {"a friend in other letter case hides the name", {"Ann Lee", "Bob"}, {{"ann LEE", true}}, {}, {"bob"}},
        {"so does a not-friend entry, whatever its flag", {"Ann Lee", "Bob"}, {}, {{"BOB", false}}, {"ann lee"}},
        {"an entry that is only part of the name does not hide it, flag clear or set",
         {"Ann Lee", "Bob"},
         {{"ann", false}, {"lee", true}},
         {{"ob", false}},
         {"ann lee", "bob"}},
        {"a longer entry does not hide it either", {"Ann"}, {{"ann lee", false}}, {}, {"ann"}},
        {"a name the page shows twice is listed twice", {"Ann", "Carl", "Ann"}, {{"carl", true}}, {}, {"ann", "ann"}},
        {"only A to Z are folded",
         {"\xC3\x84NNE", "Z\xC3\xB6\xC3\xAB"},
         {{"\xC3\xA4nne", true}},
         {},
         {"\xC3\x84nne", "z\xC3\xB6\xC3\xAB"}},
        {"a page without contacts lists nothing", {}, {{"ann", true}}, {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unknownContactNames(contactsPage(c.names), c.friends, c.notFriends), c.expected) << c.what;
}

} // namespace
} // namespace quellix::mailpage
