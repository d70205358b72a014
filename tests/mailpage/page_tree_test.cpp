// SPDX-License-Identifier: GPL-3.0-or-later
// The tree of a saved page's text form: attribute values read back, texts kept escaped, and
// damaged markup (unclosed or stray tags, text cut short, endless nesting) read without
// reading outside the page and within the tree's bounds.
#include "mailpage/page_tree.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::mailpage {
namespace {

// The tree written out again, one element after another: tag, its parent's tag and its text,
// "tag<parent:text", so that a table of cases shows each tree on one line.
std::string outline(const PageTree& tree)
{
    std::string out;
    for (std::size_t e = 0; e < tree.elementCount(); ++e) {
        const std::size_t parent = tree.parent(e);
        out += (e == 0 ? "" : " ") + std::string(tree.tag(e)) + "<" +
               (parent == PageTree::kNoElement ? std::string("-") : std::string(tree.tag(parent))) + ":" + tree.text(e);
    }
    return out;
}

TEST(PageTreeTest, ElementsNestAsTheTextFormWritesThem)
{
    struct Case {
        std::string_view page;
        std::string_view outline;
    };
    const Case cases[] = {
        {"", ""},
        {"just text", ""},
        {"<HEAD></HEAD><BODY><P>a<B>b</B>c</P></BODY>\r\n", "HEAD<-: BODY<-:abc P<BODY:abc B<P:b"},
        // Texts keep the page's escapes; void elements hold nothing.
        {"<P>x &amp; &lt;y&gt;&nbsp;<BR>z</P>", "P<-:x &amp; &lt;y&gt;&nbsp;z BR<P:"},
        // Comments, declarations and what a script or style holds are no text, whatever they
        // look like.
        {"<!DOCTYPE html><P>a<!-- <B>b</B> -->c<SCRIPT>if (a<b) x='</P>'</SCRIPT>d<STYLE>p{}</STYLE></P>",
         "P<-:acd SCRIPT<P: STYLE<P:"},
        // An end tag closes the innermost of its name and what is open inside it; one that
        // closes nothing open is passed over.
        {"<DIV><SPAN>a</DIV>b</SPAN><P>c</I></P>", "DIV<-:a SPAN<DIV:a P<-:c"},
        // Names in any case; a start tag never closes another of its name.
        {"<tr><Tr>a</TR>b</tr>c", "tr<-:ab Tr<tr:a"},
        // Cut short: what never closes holds the rest of the page.
        {"<TABLE><TR><TD>a<SPAN title=\"b", "TABLE<-:a TR<TABLE:a TD<TR:a SPAN<TD:"},
        {"<P>a</", "P<-:a</"},
        // A "<" that starts no tag is text.
        {"<P>1 < 2 <3 <</P>", "P<-:1 < 2 <3 <"},
    };
    for (const auto& c : cases) {
        const PageTree tree(c.page);
        EXPECT_EQ(outline(tree), c.outline) << c.page;
        EXPECT_TRUE(tree.complete());
    }
}

TEST(PageTreeTest, AttributeValuesAreReadBack)
{
    const PageTree tree("<SPAN id=r1 Title=\"Ann &amp; &quot;Bo&quot; &lt;a@b&gt; &nbsp;\" hidden data-x='q r' "
                        "class=\"a b\" id=second empty=\"\" unclosed=\"x></SPAN>");
    ASSERT_EQ(tree.elementCount(), 1u);
    struct Case {
        std::string_view name;
        std::optional<std::string_view> value;
    };
    const Case cases[] = {
        {"id", "r1"}, // the first of a name counts
        {"title", "Ann & \"Bo\" <a@b> &nbsp;"},
        {"TITLE", "Ann & \"Bo\" <a@b> &nbsp;"},
        {"hidden", ""},
        {"data-x", "q r"},
        {"class", "a b"},
        {"empty", ""},
        {"unclosed", "x></SPAN>"},
        {"missing", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tree.attribute(0, c.name), c.value) << c.name;
}

TEST(PageTreeTest, EveryCutOfARowIsReadInsideThePage)
{
    const std::string page =
        "<TR id=rcmrowMjA class=\"message unread\"><TD class=subject><SPAN title=\"a&amp;b\">Ann</SPAN>"
        "<A href=\"/?_uid=20\"><SPAN>Hi &amp; bye</SPAN></A><!-- x --></TD></TR>\r\n";
    for (std::size_t cut = 0; cut <= page.size(); ++cut) {
        const std::string part = page.substr(0, cut);
        const PageTree tree(part);
        for (std::size_t e = 0; e < tree.elementCount(); ++e) {
            ASSERT_GT(tree.subtreeEnd(e), e);
            ASSERT_LE(tree.subtreeEnd(e), tree.elementCount());
            const std::size_t parent = tree.parent(e);
            ASSERT_TRUE(parent == PageTree::kNoElement ||
                        (parent < e && tree.subtreeEnd(parent) >= tree.subtreeEnd(e)));
            ASSERT_LE(tree.textLength(e), part.size());
            ASSERT_EQ(tree.text(e).size(), tree.textLength(e));
        }
    }
}

TEST(PageTreeTest, NestingStopsAtTheDepthBound)
{
    constexpr std::size_t kLevels = 100'000;
    std::string page;
    for (std::size_t n = 0; n < kLevels; ++n)
        page += "<DIV>";
    page += "deep";
    const PageTree tree(page);
    ASSERT_EQ(tree.elementCount(), kLevels);
    std::size_t depth = 0;
    for (std::size_t e = kLevels - 1; e != PageTree::kNoElement; e = tree.parent(e))
        ++depth;
    EXPECT_EQ(depth, PageTree::kMaxDepth + 1);
    // The text belongs to the deepest element open.
    EXPECT_EQ(tree.text(PageTree::kMaxDepth - 1), "deep");
    EXPECT_EQ(tree.text(kLevels - 1), "");
}

TEST(PageTreeTest, APageOfMoreItemsThanTheTreeKeepsIsReadUpToTheBound)
{
    std::string page;
    for (std::size_t n = 0; n < PageTree::kMaxItems; ++n)
        page += "<B>";
    page += "<I>end</I>";
    const PageTree tree(page);
    EXPECT_FALSE(tree.complete());
    EXPECT_LE(tree.elementCount(), PageTree::kMaxItems);
    EXPECT_FALSE(tree.hasTag(tree.elementCount() - 1, "i"));

    EXPECT_TRUE(PageTree(page.substr(0, 3000)).complete());
}

} // namespace
} // namespace quellix::mailpage
