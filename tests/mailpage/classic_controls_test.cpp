// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/classic_controls.h"

#include <gtest/gtest.h>

#include <string_view>

namespace quellix::mailpage {
namespace {

TEST(ClassicControls, TellsAPageByTheIdsOfItsDeleteAndCheckMailControls)
{
    struct Case {
        std::string_view text;
        bool controls;
    };
    const Case cases[] = {
        {"<INPUT id=deletetop type=submit value=Delete>", true},
        {"<INPUT type=submit id=checkmailbutton>", true},
        {"<INPUT ID=\"checkmailbutton\" type=submit>", true},
        {"<A id='deletetop'>Delete</A>", true},
        {"<INPUT id=deletetop>", true},
        {"<INPUT id=deletetop", true},
        {"", false},
        {"<P>deletetop and checkmailbutton as words</P>", false},
        {"<INPUT data-id=deletetop>", false},
        {"<INPUT id=deletetopbar>", false},
        {"<INPUT id=\"deletetop2\">", false},
        {"<INPUT id=xdeletetop>", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasInboxControls(c.text), c.controls) << c.text;
}

} // namespace
} // namespace quellix::mailpage
