// SPDX-License-Identifier: GPL-3.0-or-later
// The selectors a layout may use: what is refused and why, and what each matches in a saved
// page, as the browser's querySelector and matches tell.
#include "mailpage/page_selector.h"

#include "mailpage/page_tree.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace quellix::mailpage {
namespace {

TEST(PageSelectorTest, SelectorsOutsideTheSubsetAreRefusedWithTheReason)
{
    struct Case {
        std::string_view selector;
        std::string_view problem;
    };
    const Case cases[] = {
        {"", "the selector is empty"},
        {"  ", "the selector is empty"},
        {"a:hover", "unsupported selector ':hover' in \"a:hover\""},
        {"p::before", "unsupported selector '::before' in \"p::before\""},
        {"tr:not(.x)", "unsupported selector ':not' in \"tr:not(.x)\""},
        {"a + b", "unsupported combinator '+' in \"a + b\""},
        {"a~b", "unsupported combinator '~' in \"a~b\""},
        {"[lang|=en]", "unsupported selector '|=' in \"[lang|=en]\""},
        {"[title=x i]", "unsupported attribute flag 'i' in \"[title=x i]\""},
        {"#a\\:b", "unsupported selector '\\' in \"#a\\:b\""},
        {"[title=\"a\\\"b\"]", "unsupported selector '\\' in \"[title=\"a\\\"b\"]\""},
        {"a,", "malformed selector \"a,\": nothing after ','"},
        {",a", "malformed selector \",a\": nothing before ','"},
        {"a,,b", "malformed selector \"a,,b\": nothing before ','"},
        {"a >", "malformed selector \"a >\": nothing after '>'"},
        {"> a", "malformed selector \"> a\": unexpected '>' at character 1"},
        {"a > > b", "malformed selector \"a > > b\": unexpected '>' at character 5"},
        {"[x", "malformed selector \"[x\": '[' is not closed"},
        {"[x=\"y]", "malformed selector \"[x=\"y]\": a quoted value is not closed"},
        {"[=y]", "malformed selector \"[=y]\": '[' needs an attribute name"},
        {"[x=]", "malformed selector \"[x=]\": the attribute value is neither a name nor quoted"},
        {"[x=1]", "malformed selector \"[x=1]\": the attribute value is neither a name nor quoted"},
        {"#", "malformed selector \"#\": '#' needs a name"},
        {"a.", "malformed selector \"a.\": '.' needs a name"},
        {"div#1x", "malformed selector \"div#1x\": '#' needs a name"},
        {"a)", "malformed selector \"a)\": unexpected ')' at character 2"},
        {"ns|a", "malformed selector \"ns|a\": unexpected '|' at character 3"},
    };
    for (const auto& c : cases) {
        const PageSelector::Parse parse = PageSelector::parse(c.selector);
        EXPECT_FALSE(parse.selector.has_value()) << c.selector;
        EXPECT_EQ(parse.problem, c.problem) << c.selector;
    }

    std::string deep = "a";
    for (int n = 0; n < 64; ++n)
        deep += " a";
    EXPECT_EQ(PageSelector::parse(deep).problem, "selector \"" + deep + "\" has more than 64 parts");
    EXPECT_TRUE(PageSelector::parse(deep.substr(0, deep.size() - 2)).selector.has_value());
}

// The ids of the elements the selector matches, in page order, or of the first match among
// the descendants of the element with the id `root`.
std::string matchingIds(const PageTree& tree, std::string_view selector, std::string_view root = {})
{
    const PageSelector::Parse parse = PageSelector::parse(selector);
    if (!parse.selector)
        return "(" + parse.problem + ")";
    const SelectorMatches matches(tree, *parse.selector);
    std::string ids;
    for (std::size_t e = 0; e < tree.elementCount(); ++e) {
        if (!root.empty()) {
            if (tree.attribute(e, "id") == root) {
                const std::size_t found = matches.firstIn(e);
                return found == PageTree::kNoElement ? "none" : std::string(tree.attribute(found, "id").value_or("?"));
            }
        } else if (matches.matches(e)) {
            ids += (ids.empty() ? "" : " ") + std::string(tree.attribute(e, "id").value_or("?"));
        }
    }
    return ids.empty() ? "none" : ids;
}

TEST(PageSelectorTest, MatchesAsTheBrowserDoes)
{
    const PageTree tree(
        "<HEAD><LINK id=l1 rel=stylesheet href=\"skins/elastic/styles.css?s=1\"></HEAD>"
        "<BODY id=b class=\"task-mail  action-none\">"
        "<TABLE id=t class=listing><TBODY id=tb>"
        "<TR id=r1 class=\"message unread\" data-uid=20><TD id=c1 class=subject>"
        "<SPAN id=s1 class=Subject><A id=a1 href=\"/?_uid=20&amp;x\"><SPAN id=t1>Hi</SPAN></A></SPAN></TD></TR>"
        "<TR id=r2 class=messages lang=\"\"><TD id=c2><DIV id=d2><SPAN id=t2>x</SPAN></DIV></TD></TR>"
        "</TBODY></TABLE>"
        "<a id=lower onclick=\"return rcmail.command('delete','',this,event)\"></a></BODY>");
    struct Case {
        std::string_view selector;
        std::string_view ids;
        std::string_view root = {};
    };
    const Case cases[] = {
        // Type names in any case, and the universal selector.
        {"tr", "r1 r2"},
        {"TR", "r1 r2"},
        {"a", "a1 lower"},
        {"*", "? l1 b t tb r1 c1 s1 a1 t1 r2 c2 d2 t2 lower"},
        // Class and id values exactly as written; a class is one of the words.
        {".message", "r1"},
        {".subject", "c1"},
        {".Subject", "s1"},
        {"#R1", "none"},
        {"#r1.unread.message", "r1"},
        {".task-mail.action-none", "b"},
        // Attribute names in any case, values exactly; each operator.
        {"[DATA-UID]", "r1"},
        {"[data-uid=\"20\"]", "r1"},
        {"[data-uid=\"2\"]", "none"},
        {"[class~=unread]", "r1"},
        {"[class~=\"message unread\"]", "none"},
        {"[class=\"message unread\"]", "r1"},
        {"[href^=\"/?_uid\"]", "a1"},
        {"[href$='&x']", "a1"},
        {"[href*=\"_uid=\"]", "a1"},
        {"link[href*=\"skins/elastic/\"]", "l1"},
        {"a[onclick*=\"command('delete'\"]", "lower"},
        // Empty values: present, and equal to empty, but no word, start, end or part of it.
        {"[lang]", "r2"},
        {"[lang=\"\"]", "r2"},
        {"[lang~=\"\"], [lang^=\"\"], [lang$=''], [lang*=\"\"]", "none"},
        // A child is right below, a descendant anywhere below.
        {"tr > td > span", "s1"},
        {"tr span", "s1 t1 t2"},
        {"tr>td span", "s1 t1 t2"},
        {"td > span > span", "none"},
        {"td span > a > span", "t1"},
        {"table#t > tbody > tr.message", "r1"},
        {"body.task-mail table#t", "t"},
        // Lists match what any of their selectors matches, in page order.
        {"#t2, #r1 ,#b", "b r1 t2"},
        // In the row: the first match among its descendants, the elements around the row
        // counting for the combinators.
        {"span", "s1", "r1"},
        {"table td > span", "s1", "r1"},
        {"tbody > tr span > a", "a1", "r1"},
        {"tr", "none", "r1"},
        {"#r2 span", "t2", "r2"},
        {".message span", "none", "r2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchingIds(tree, c.selector, c.root), c.ids) << c.selector << " in " << c.root;
}

} // namespace
} // namespace quellix::mailpage
