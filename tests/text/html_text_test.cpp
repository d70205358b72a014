// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/html_text.h"

#include <gtest/gtest.h>

namespace quellix::text {
namespace {

// Checks which characters escapeHtml turns into entities, and that single quotes and non-ASCII
// letters stay.
TEST(EscapeHtml, EscapesTheCharactersThatMakeMarkup)
{
    EXPECT_EQ(escapeHtml(R"(a & b < c > d "e" 'f')"), "a &amp; b &lt; c &gt; d &quot;e&quot; 'f'");
    // The input counts as plain text, so an entity in it is escaped again.
    EXPECT_EQ(escapeHtml("&amp;"), "&amp;amp;");
    EXPECT_EQ(escapeHtml("Zoë"), "Zoë");
    EXPECT_EQ(escapeHtml(""), "");
}

} // namespace
} // namespace quellix::text
