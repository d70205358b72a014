// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/shown_titles.h"

#include "mailpage/page_scanners.h"
#include "support/file_bytes.h"
#include "text/ascii_case.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quellix::mailpage {
namespace {

using Strings = std::vector<std::string>;

TEST(ExtractShownTitles, GivesOneTitlePerMessageAnchorInThePagesCase)
{
    const struct {
        std::string_view page;
        Strings expected;
    } cases[] = {
        {"<A id=folderviewmsg0 href=x>Cheap Offer</A>", {"Cheap Offer"}},
        {"<A ID=folderviewmsg0>\xC3\x84RGER</A>", {"\xC3\x84RGER"}},
        {"<a id=folderviewmsg0>Hi</a>", {}},        // the anchor marker is case-sensitive
        {"<A id=FolderViewMsg0>Hi</A>", {}},        // so is the id value
        {"<A id=\"folderviewmsg0\">Hi</A>", {}},    // a quoted id is one character off
        {"<A href=x>Hi</A> id=folderviewmsg0", {}}, // the id lies after the anchor's end
        {"<A id=</A>folderviewmsg0", {}},           // the id value runs past the end
        {"<A id=folderviewmsg0>Cheap Offer  </A>", {"Cheap Offer "}},
        {"<A id=folderviewmsg0> </A>", {""}},
        {"<A id=folderviewmsg0><B>Hi</B></A>", {"Hi</B>"}},
        {"<A id=folderviewmsg0>Unclosed", {"Unclosed"}},
        // Two ids in one anchor: the title once, where the title scan of a check gives it twice.
        {"<A id=folderviewmsg0 name=Xid=folderviewmsg1>Hi</A>", {"Hi"}},
        // Nested anchors share the inner end; each names a message once.
        {"<A id=folderviewmsg1><A id=folderviewmsg2>T</A>", {"T", "T"}},
        // An inner "<A" tag without an id of its own gives nothing.
        {"<A id=folderviewmsg0><ABBR>x</A>", {"x"}},
        {"<A id=folderviewmsg0>One</A><A href=y>Two</A><A id=folderviewmsg1>Three</A>", {"One", "Three"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractShownTitles(c.page), c.expected) << c.page;
}

TEST(ExtractShownTitles, AgreesWithTheCheckScanWhereEachAnchorHasOneId)
{
    const std::string page = test::readFixture("inbox.html");
    const Strings shown = extractShownTitles(page);
    ASSERT_FALSE(shown.empty());
    Strings lowered;
    for (const std::string& title : shown)
        lowered.push_back(text::lowerAscii(title));
    EXPECT_EQ(lowered, extractTitles(page));
}

} // namespace
} // namespace quellix::mailpage
