// SPDX-License-Identifier: GPL-3.0-or-later
// quellix-rules on saved pages of sites described by layout files: which reading a page gets,
// what scan and check print through a layout, and how a page no reading knows ends.
#include "tool/rules_tool.h"

#include "rules/rule_file.h"
#include "support/command_output.h"
#include "support/file_bytes.h"
#include "support/inbox_page_text.h"
#include "support/roundcube_page_text.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "tool/rules_tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quellix::tool {
namespace {

using test::RoundcubeSkin;

// Reads the catalogue from the one folder that the build names in QUELLIX_SHIPPED_LAYOUTS, so the
// tests see the layout files of the source tree and none of the user's own.
mailpage::LayoutCatalog shippedLayouts()
{
    // Kept in a named string because std::span needs an object to point at; the macro's text alone
    // would not do. The call below views it as a list of one folder.
    const std::string folder = QUELLIX_SHIPPED_LAYOUTS;
    return mailpage::loadLayoutFolders(std::span(&folder, 1));
}

// Each row has its own purpose. The first title holds both spam words, the second row has a tab in
// the sender and markup characters in the title, and the third has neither sender nor address. The
// leading numbers 20, 9 and 3 do not come out again: the tool counts the rows 0, 1, 2.
const std::vector<test::RoundcubeMessage> kMessages = {
    {20, "Ann Lee", "ann@example.org", "Cheap Pills Offer", true},
    {9, "Bob\tKay", "bob@example.org", "Team <minutes> & notes"},
    {3, "", "", "Hello there"},
};

// GoogleTest builds a new fixture for each test, so a test may add files to the folder without
// disturbing another. The folder holds the rule files and the pages side by side, and is itself
// the folder argument of "check".
class RulesToolLayoutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order of the two words matters. "Cheap Pills Offer" contains both, and the tests
        // tell a plain check, which names "pills", from one with --run, which names "offer".
        writeRuleFile({{"pills", false}, {"offer", false}}, folder.file("spam_list.dat"));
        writeRuleFile({{"Bob\tKay", true}}, folder.file("friends.dat"));
        for (const RoundcubeSkin skin : {RoundcubeSkin::Elastic, RoundcubeSkin::Larry})
            test::writeFileBytes(pagePath(skin), test::roundcubeInboxText(skin, kMessages));
    }

    std::string pagePath(RoundcubeSkin skin) const
    {
        // Anything but Elastic maps to larry.txt, so a third skin would need a name of its own
        // here or it would overwrite Larry's page.
        return folder.file(skin == RoundcubeSkin::Elastic ? "elastic.txt" : "larry.txt");
    }

    test::TempFolder folder;
    // Const, and loaded afresh for each test; a test that needs another catalogue changes a copy.
    const mailpage::LayoutCatalog layouts = shippedLayouts();
};

// No --layout is given in the first calls, so the tool has to pick the layout from the page. Both
// skins must then print the same text, since they are made from the same messages.
TEST_F(RulesToolLayoutsTest, ARoundcubePageIsReadThroughTheLayoutThatRecognisesIt)
{
    for (const RoundcubeSkin skin : {RoundcubeSkin::Elastic, RoundcubeSkin::Larry}) {
        const std::string page = pagePath(skin);
        const ToolRun titles = runTool({"scan", "titles", page}, {}, layouts);
        EXPECT_EQ(titles.status, 0) << titles.err;
        // Titles come out in lower case with &, < and > written as entities: "Team <minutes> &
        // notes" becomes "team &lt;minutes&gt; &amp; notes". Rules are matched against text in
        // this form.
        EXPECT_EQ(titles.out, "cheap pills offer\nteam &lt;minutes&gt; &amp; notes\nhello there\n");
        EXPECT_EQ(titles.err, "");
        // One sender a row, the empty one too, so the lines stand beside the titles.
        EXPECT_EQ(runTool({"scan", "senders", page}, {}, layouts).out, "Ann Lee\nBob\\tKay\n\n");

        // Judged as the pass judges them, each from its own row, the address the row shows last.
        const ToolRun check = runTool({"check", folder.path(), page}, {}, layouts);
        EXPECT_EQ(check.status, 0) << check.err;
        // The columns are row, verdict, sender, title, reason and address. Row 2 has no sender,
        // which leaves two tabs in a row, and no address, so its line ends after the empty reason
        // instead of carrying a sixth column.
        EXPECT_EQ(check.out,
                  "0\tspam\tAnn Lee\tcheap pills offer\t Rule: spam_list=pills partial match\tann@example.org\n"
                  "1\tnot-spam\tBob\\tKay\tteam &lt;minutes&gt; &amp; notes\t Rule: Friends_list=Bob\\tKay "
                  "perfect match\tbob@example.org\n"
                  "2\tunknown\t\thello there\t\n");
        // The comparison serves as an index: false is 0 for Elastic, true is 1 for Larry. This
        // relies on the catalogue holding roundcube-elastic before roundcube-larry; another
        // shipped layout sorted ahead of them would shift both.
        const ToolRun run = runTool({"check", "--run", "--layout", layouts.layouts[skin == RoundcubeSkin::Larry].name,
                                     folder.path(), page},
                                    {}, layouts);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // Just the first line is compared, as the rule named there is what --run changes: the
        // later match "offer" replaces "pills".
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
                  "0\tspam\tAnn Lee\tcheap pills offer\t Rule: spam_list=offer partial match\tann@example.org");
    }
}

// Both saved pages must give the same five lines, although their markup comes from different
// skins.
TEST_F(RulesToolLayoutsTest, PagesSavedFromARealRoundcubeAreJudgedRowByRow)
{
    for (const char* file : {"roundcube-elastic-inbox.txt", "roundcube-larry-inbox.txt"}) {
        const ToolRun run = runTool({"check", folder.path(), std::string(QUELLIX_SAVED_PAGES) + "/" + file}, {},
                                    layouts);
        EXPECT_EQ(run.status, 0) << run.err;
        // In row 0 the no-break space stays an entity, and "offer" is still found behind it. Row 2
        // has the address in the sender column as well. Rows without a reason show two tabs before
        // the address, so the address keeps its column.
        EXPECT_EQ(run.out, "0\tspam\tEve\tfree&nbsp;offer now\t Rule: spam_list=offer partial match\teve@example.org\n"
                           "1\tunknown\tJörg Müller\tgrüße aus köln\t\tjoerg@example.org\n"
                           "2\tunknown\tbob@example.org\tphotos from the trip\t\tbob@example.org\n"
                           "3\tspam\tDoe, John\tcheap pills &amp; &lt;b&gt;bold&lt;/b&gt; &gt; \"x\"\t Rule: "
                           "spam_list=pills partial match\tjohn@example.org\n"
                           "4\tunknown\tAnn Sender\tlunch on friday\t\tann@example.org\n")
            << file;
    }
}

// A name given with --layout overrides recognition. A page that does not fit costs a line on the
// standard error but no failing status, while a name that is not known ends with status 2 before
// any title is printed.
TEST_F(RulesToolLayoutsTest, TheNamedReadingIsUsedWhateverThePageIs)
{
    const std::string elastic = pagePath(RoundcubeSkin::Elastic);
    test::writeFileBytes(folder.file("classic.html"), test::inboxPageText({{"Ann Lee", "Cheap Pills Offer"}}));
    // The checks below use args[3] as the label of a failure, so a case needs at least four
    // arguments.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        // The classic scanners find nothing on a Roundcube page; named, they are asked all the
        // same, and nothing is no failure then.
        {{"scan", "titles", "--layout", "classic", elastic}, 0, "", ""},
        {{"scan", "titles", "--layout=classic", folder.file("classic.html")}, 0, "cheap pills offer\n", ""},
        // A layout that does not recognise the page reads it all the same, and says so.
        {{"scan", "titles", "--layout", "roundcube-larry", elastic},
         0,
         "cheap pills offer\nteam &lt;minutes&gt; &amp; notes\nhello there\n",
         "quellix-rules: " + elastic +
             ": the page is not recognised as the inbox of \"roundcube-larry\"; its rows "
             "are read all the same\n"},
        {{"scan", "senders", "--layout", "roundcube-elastic", folder.file("classic.html")},
         0,
         "",
         "quellix-rules: " + folder.file("classic.html") +
             ": the page is not recognised as the inbox of \"roundcube-elastic\"; its rows are read all the same\n"},
        {{"scan", "titles", "--layout", "gmail", elastic},
         2,
         "",
         "quellix-rules: no layout \"gmail\"; known: classic, roundcube-elastic, roundcube-larry\n"},
    };
    for (const auto& c : cases) {
        // The cases run in-process with the shipped layouts, which is why the message for "gmail"
        // can list the known names exactly; a new shipped layout has to be added to that text.
        const ToolRun run = runTool(c.args, {}, layouts);
        EXPECT_EQ(run.status, c.status) << c.args[3];
        EXPECT_EQ(run.out, c.out) << c.args[3];
        EXPECT_EQ(run.err, c.err) << c.args[3];
    }
}

// Status 1 means that no messages were found, in contrast to status 2 for wrong arguments or
// unreadable files. A page that a layout recognises as a sign-in page gets a message of its own,
// naming that layout.
TEST_F(RulesToolLayoutsTest, APageNoReadingKnowsEndsWithStatusOne)
{
    test::writeFileBytes(folder.file("plain.html"), "<HEAD></HEAD><BODY><P>Hello</P></BODY>\r\n");
    test::writeFileBytes(folder.file("login.html"), test::roundcubeLoginText(RoundcubeSkin::Larry));
    // Made from an empty message list: the inbox is there for a layout to recognise, but it has no
    // rows.
    test::writeFileBytes(folder.file("empty.html"), test::roundcubeInboxText(RoundcubeSkin::Elastic, {}));
    struct Case {
        std::string page;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {folder.file("plain.html"), 1, "quellix-rules: no messages found: the page is not in a known layout\n"},
        {folder.file("login.html"), 1,
         "quellix-rules: no messages found: the page asks to sign in to \"roundcube-larry\"\n"},
        // An inbox a layout knows that holds no message is no failure.
        {folder.file("empty.html"), 0, ""},
    };
    for (const auto& c : cases) {
        // The ending must not depend on the command, so each page goes through three of them. For
        // "check" the folder already holds rule files from SetUp, so an empty result is due to the
        // page and not to missing rules.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"scan", "titles", c.page}, std::vector<std::string>{"scan", "senders", c.page},
              std::vector<std::string>{"check", folder.path(), c.page}}) {
            const ToolRun run = runTool(args, {}, layouts);
            EXPECT_EQ(run.status, c.status) << c.page;
            EXPECT_EQ(run.out, "") << c.page;
            EXPECT_EQ(run.err, c.err) << c.page;
        }
    }
}

TEST_F(RulesToolLayoutsTest, DamagedLayoutFilesAreNamedAndTheOthersUsed)
{
    // A copy, because the fixture's catalogue is const; the shipped layouts stay in it and remain
    // usable beside the added problem.
    mailpage::LayoutCatalog damaged = layouts;
    // A problem is a path and a message, which the tool prints as "quellix-rules: PATH: MESSAGE".
    // The path is just text here and no such file has to exist.
    damaged.problems.push_back({"/home/ann/.local/share/quellix/layouts/mine.json", "unknown key \"delte\""});
    const ToolRun run = runTool({"scan", "titles", pagePath(RoundcubeSkin::Larry)}, {}, damaged);
    // A damaged layout file is reported but does not change the status, as the page was still
    // read.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "cheap pills offer\nteam &lt;minutes&gt; &amp; notes\nhello there\n");
    EXPECT_EQ(run.err, "quellix-rules: /home/ann/.local/share/quellix/layouts/mine.json: unknown key \"delte\"\n");

    // Only commands that read a page ask for the layouts.
    writeRuleFile({{"Ann", true}}, folder.file("list.dat"));
    // runTool hands the catalogue over through a callback. A command that does not call it has no
    // problems to report, so the same damaged catalogue leaves the standard error empty.
    EXPECT_EQ(runTool({"export", folder.file("list.dat")}, {}, damaged).err, "");
}

TEST_F(RulesToolLayoutsTest, TheLayoutOptionIsCheckedLikeTheOthers)
{
    const std::string page = pagePath(RoundcubeSkin::Elastic);
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Both spellings, "--layout NAME" and "--layout=NAME", lead to the same checks: a missing and
    // an empty value are refused alike, and one of each counts as given twice. Commands that take
    // no layout refuse the option as unknown.
    const Case cases[] = {
        {{"scan", "titles", page, "--layout"}, "scan: --layout needs a value"},
        {{"scan", "titles", "--layout=", page}, "scan: --layout needs a value"},
        {{"check", "--layout", "classic", "--layout=classic", folder.path(), page}, "check: --layout is given twice"},
        {{"scan", "contacts", "--layout", "roundcube-elastic", page},
         "scan: contacts are read from classic pages only, not through \"roundcube-elastic\""},
        {{"imap-check", "--layout", "classic", folder.path(), "imaps://a@b/INBOX"},
         "imap-check: unknown option \"--layout\""},
        {{"export", "--layout=classic", "x.dat"}, "export: unknown option \"--layout=classic\""},
    };
    for (const auto& c : cases) {
        const ToolRun run = runTool(c.args, {}, layouts);
        EXPECT_EQ(run.status, 2) << c.message;
        // The message must be the whole first line, not merely occur somewhere; the usage text
        // follows on later lines.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), std::string("quellix-rules: ") + c.message);
        EXPECT_NE(run.err.find("usage:"), std::string::npos);
    }
    // "--" ends the options: a page may be called "--layout".
    test::writeFileBytes(folder.file("--layout"), test::roundcubeInboxText(RoundcubeSkin::Elastic, kMessages));
    const ToolRun named = runTool({"scan", "titles", "--", folder.file("--layout")}, {}, layouts);
    EXPECT_EQ(named.status, 0) << named.err;
}

// Checks first how the variable's value is split, then which folders result when it is set,
// missing or without a name.
TEST(ToolLayoutFoldersTest, QuellixLayoutsNamesTheFoldersElseTheProgramsAreRead)
{
    struct Case {
        const char* value;
        std::vector<std::string> folders;
    };
    // The value is split at colons and empty pieces are dropped, so "::/a::/b:" gives just /a and
    // /b. Spaces belong to a name, and a relative name such as "rel" is kept as written.
    const Case cases[] = {
        {"", {}},
        {"/a", {"/a"}},
        {"/a:/b c:rel", {"/a", "/b c", "rel"}},
        {"::/a::/b:", {"/a", "/b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldersOfLayoutsVariable(c.value), c.folders) << c.value;

    const test::TempFolder root;
    // A program folder: the start page beside the executable.
    test::writeFileBytes(root.file("index.html"), "");
    // Points the user's data folder into the test's own tree, so the expected second folder is
    // known and the real home plays no part.
    const test::ScopedEnvironment data("XDG_DATA_HOME", root.file("data").c_str());
    {
        // Lives in a block of its own, so that the variable is put back before the loop below sets
        // it anew.
        const test::ScopedEnvironment named(kLayoutsVariable, "/x:/y");
        EXPECT_EQ(toolLayoutFolders(root.path() + "/"), (std::vector<std::string>{"/x", "/y"}));
    }
    // The cast is needed for the list to have one type: a bare nullptr and a string literal would
    // not agree. A value of ":" holds empty pieces alone and so counts as naming no folder.
    for (const char* unnamed : {static_cast<const char*>(nullptr), ":"}) {
        const test::ScopedEnvironment named(kLayoutsVariable, unnamed);
        // The folder beside the program comes first, the user's data folder second.
        EXPECT_EQ(toolLayoutFolders(root.path() + "/"),
                  (std::vector<std::string>{root.file("layouts"), root.file("data/quellix/layouts")}));
    }
}

// Runs the built program as a process, so that reading the variable, loading the files and
// printing are tested together.
TEST(ToolLayoutFoldersTest, TheProgramReadsTheLayoutFilesQuellixLayoutsNames)
{
    const test::TempFolder root;
    std::filesystem::create_directory(root.file("mine"));
    // A layout of the user's own, for a site the program was not built for.
    test::writeFileBytes(root.file("mine/my-webmail.json"), R"({
  "quellix-layout": 1, "caption": "My webmail", "inbox": ["#mail"], "list": "#mail", "rows": "#mail > li",
  "identity": "data-id", "title": "b", "sender": "i", "select": {"gesture": "click", "target": "input"},
  "selected": ".on", "delete": "#del", "checkMail": "#get", "changesInPlace": false
})");
    test::writeFileBytes(root.file("mine/broken.json"), "{");
    test::writeFileBytes(root.file("page.txt"),
                         "<BODY><UL id=mail><LI data-id=1><I>Ann</I> <B>Hello</B></LI><LI data-id=2><B>Spam</B></LI>"
                         "</UL></BODY>\r\n");
    // The first folder does not exist. It must neither stop the program nor be reported, since the
    // output is expected to start with the message about broken.json from the second.
    const test::ScopedEnvironment named(kLayoutsVariable, (root.file("nothing") + ":" + root.file("mine")).c_str());
    const test::CommandOutput run = test::commandOutput({QUELLIX_RULES_BINARY, "scan", "titles",
                                                         root.file("page.txt")});
    EXPECT_EQ(run.exitCode, 0) << run.text;
    // The damaged file is named first, on the standard error; the titles follow.
    EXPECT_TRUE(run.text.starts_with("quellix-rules: " + root.file("mine/broken.json") + ": ")) << run.text;
    // The leading line break shows that the titles begin on a line of their own after the message.
    // The second row has no sender element, and its title is listed nonetheless.
    EXPECT_TRUE(run.text.ends_with("\nhello\nspam\n")) << run.text;
}

} // namespace
} // namespace quellix::tool
