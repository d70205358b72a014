// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/rules_tool.h"

#include "platform/running_copy_mark.h"
#include "rules/rule_file.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "support/user_nobody.h"
#include "tool/rules_tool_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quellix::tool {
namespace {

// An inbox page in the browser host's serialized form: three messages, the third without a
// plain sender cell.
const char* const kInboxPage =
    "<HEAD><TITLE>Inbox</TITLE></HEAD><BODY><TABLE><TBODY>"
    "<TR class=msgnew><TD><INPUT id=folderviewmsg0checkbox type=checkbox></TD><TD>Ann Lee</TD>"
    "<TD class=s><A id=folderviewmsg0 href=\"/r?m=0\">Cheap Pills Offer </A></TD></TR>"
    "<TR class=msgold><TD><INPUT id=folderviewmsg1checkbox type=checkbox></TD><TD>Bob\tKay</TD>"
    "<TD class=s><A id=folderviewmsg1 href=\"/r?m=1\">Team minutes</A></TD></TR>"
    "<TR class=msgnew><TD><INPUT id=folderviewmsg2checkbox type=checkbox></TD><TD class=x>Eve</TD>"
    "<TD class=s><A id=folderviewmsg2 href=\"/r?m=2\">Hello there</A></TD></TR>"
    "</TBODY></TABLE><SPAN class=contactname>Ann Lee<BR></SPAN></BODY>\r\n";

// Gives each test a temporary folder of its own, so rule files written under the same names in
// several tests never meet.
class RulesToolTest : public ::testing::Test {
protected:
    test::TempFolder folder;
};

// Export must be readable line by line and lose nothing, so the test checks the text first and
// then feeds it back through import.
TEST_F(RulesToolTest, ExportPrintsOneEscapedLinePerEntry)
{
    // One entry for each kind of escaping: a backslash, the three characters with letter escapes,
    // bytes above 0x7F, control bytes and an empty text. The flag is true for "exact" and false
    // for "contains".
    const RuleList list{{"Cheap", false},
                        {"exact\\one", true},
                        {"tab\there\r\nend", false},
                        {"caf\xE9 \xC3\xA9", true},
                        {"erase\x1B[2K\x7F bell\x07", false},
                        {"", false}};
    writeRuleFile(list, folder.file("spam_list.dat"));
    const ToolRun run = runTool({"export", folder.file("spam_list.dat")});
    EXPECT_EQ(run.status, 0) << run.err;
    // A tab, CR or LF inside a text would break the line format, so they become \t, \r and \n, and
    // a backslash is doubled. Other control bytes and 0x7F become \x with two hex digits. Bytes
    // above 0x7F pass unchanged, whether they form valid UTF-8 or not, and an empty text still has
    // its tab.
    EXPECT_EQ(run.out, "contains\tCheap\n"
                       "exact\texact\\\\one\n"
                       "contains\ttab\\there\\r\\nend\n"
                       "exact\tcaf\xE9 \xC3\xA9\n"
                       "contains\terase\\x1B[2K\\x7F bell\\x07\n"
                       "contains\t\n");

    // Importing what was exported gives the same file, byte for byte.
    const ToolRun back = runTool({"import", folder.file("copy.dat")}, run.out);
    EXPECT_EQ(back.status, 0) << back.err;
    // Comparing bytes instead of loaded lists also catches differences in the stored records that
    // loading would hide.
    EXPECT_EQ(test::readFileBytes(folder.file("copy.dat")), test::readFileBytes(folder.file("spam_list.dat")));
}

TEST_F(RulesToolTest, ImportAcceptsWindowsLineEndsAndAnEmptyList)
{
    // The first line ends in CR LF and the last has no line end at all. The CR counts as part of
    // the line end; otherwise the first text would be "Bob" with a CR behind it.
    EXPECT_EQ(runTool({"import", folder.file("a.dat")}, "exact\tBob\r\ncontains\tviagra").status, 0);
    RuleList list;
    loadRuleFile(list, folder.file("a.dat"));
    EXPECT_EQ(list, (RuleList{{"Bob", true}, {"viagra", false}}));

    EXPECT_EQ(runTool({"import", "--allow-empty", folder.file("empty.dat")}, "").status, 0);
    // A list without entries is stored as a file of zero bytes, without any header.
    EXPECT_EQ(test::readFileBytes(folder.file("empty.dat")), "");
}

// `quellix-rules import friends.dat < /dev/null` would otherwise wipe the list.
TEST_F(RulesToolTest, ImportRefusesAnEmptyInputUnlessAllowed)
{
    const std::string path = folder.file("friends.dat");
    writeRuleFile({{"Keep me", true}}, path);
    // The bytes are kept so that the refused import can be shown to have left the file exactly as
    // it was.
    const std::string before = test::readFileBytes(path);

    const ToolRun refused = runTool({"import", path}, "");
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "quellix-rules: the input is empty, so " + path + " is left as it is; --allow-empty empties it\n");
    EXPECT_EQ(test::readFileBytes(path), before);

    // The option is accepted both before and after the file name.
    for (const auto& args : {std::vector<std::string>{"import", "--allow-empty", path},
                             std::vector<std::string>{"import", path, "--allow-empty"}}) {
        // Written again in each round; after the first one the file is already empty, and the
        // second would prove nothing.
        writeRuleFile({{"Keep me", true}}, path);
        const ToolRun allowed = runTool(args, "");
        EXPECT_EQ(allowed.status, 0) << allowed.err;
        EXPECT_EQ(test::readFileBytes(path), "");
    }
}

TEST_F(RulesToolTest, ImportWarnsOfEachTextCutTo255Bytes)
{
    const std::string fits(255, 'a');
    const std::string over(300, 'b');
    // 254 letters and a two-byte letter: the cut does not split the letter.
    const std::string letterAtTheEdge = std::string(254, 'c') + "\xC3\xA9";
    const ToolRun run = runTool({"import", folder.file("spam_list.dat")}, "contains\t" + fits + "\nexact\t" + over +
                                                                              "\ncontains\t" + letterAtTheEdge +
                                                                              "\ncontains\tshort\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "quellix-rules: line 2: the text is 300 bytes long and is cut to its first 255\n"
                       "quellix-rules: line 3: the text is 256 bytes long and is cut to its first 254\n");
    RuleList list;
    loadRuleFile(list, folder.file("spam_list.dat"));
    EXPECT_EQ(list,
              (RuleList{{fits, false}, {over.substr(0, 255), true}, {std::string(254, 'c'), false}, {"short", false}}));
}

TEST_F(RulesToolTest, AMalformedImportLineIsNamedAndLeavesTheFileUntouched)
{
    const std::string path = folder.file("friends.dat");
    writeRuleFile({{"Keep me", true}}, path);
    const std::string before = test::readFileBytes(path);
    struct Case {
        std::string input;
        const char* line;
    };
    // In order: no tab after the kind, an unknown kind, a kind in the wrong case, an empty line,
    // an unknown escape, a backslash with nothing after it, a second tab that is not escaped, and
    // a CR that does not end the line.
    const Case cases[] = {
        {"exact Bob\n", "line 1: "},
        {"exact\tBob\nmaybe\tAnn\n", "line 2: "},
        {"exact\tBob\nExact\tAnn\n", "line 2: "},
        {"\n", "line 1: "},
        {"contains\ta\\qb\n", "line 1: "},
        {"contains\tends with\\\n", "line 1: "},
        {"contains\tone\ttwo\n", "line 1: "},
        {"contains\tx\rinside\n", "line 1: "},
    };
    for (const auto& c : cases) {
        const ToolRun run = runTool({"import", path}, c.input);
        EXPECT_EQ(run.status, 2) << c.input;
        // The message must name the line where reading stopped, so the user can find it in a long
        // input.
        EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
        EXPECT_EQ(test::readFileBytes(path), before) << c.input;
    }
}

// In a folder all users may write, another user plants "spam_list.dat" as a link to the
// user's notes; importing a list there must not replace the notes.
TEST_F(RulesToolTest, ImportRefusesALinkAnotherUserPlantedInASharedFolder)
{
    // Only root can take on another user's identity, so other users skip the test instead of
    // failing it.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const std::string shared = folder.file("shared");
    const std::string notes = folder.file("notes.txt");
    const std::string planted = shared + "/spam_list.dat";
    ASSERT_TRUE(std::filesystem::create_directory(shared));
    // The other user must be able to pass through the test's folder to reach the shared one inside
    // it.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    // Mode 01777 is that of /tmp: everyone may create files there, and the sticky bit keeps users
    // from removing each other's.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    test::writeFileBytes(notes, "the user's own notes");
    // Done in a child process, because a process that has given up root could not carry on with
    // the rest of the test as root. The child's result comes back as a string.
    const std::string planting = test::reportFromChild([&] {
        if (std::string why = test::becomeUserNobody(); !why.empty())
            return why;
        return ::symlink(notes.c_str(), planted.c_str()) == 0 ? std::string("planted") : std::string("no link");
    });
    // Stops here if the link was not made, showing the reason; the checks below mean nothing
    // without it.
    ASSERT_EQ(planting, "planted");

    const ToolRun run = runTool({"import", planted}, "contains\tlottery\n");

    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "quellix-rules: " + planted + ": Not a regular file, but a link another user could have placed\n");
    EXPECT_EQ(test::readFileBytes(notes), "the user's own notes");
    // The link itself must stay as well: the import neither follows it nor puts a regular file in
    // its place.
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    // The link is the sole entry, so the refused import left no half-written file beside it.
    EXPECT_EQ(test::fileNamesIn(shared), std::vector<std::string>{"spam_list.dat"});
    // Nor is the notes' text exported as a rule list.
    EXPECT_EQ(runTool({"export", planted}).status, 2);
}

TEST_F(RulesToolTest, ScanPrintsWhatEachScannerFinds)
{
    test::writeFileBytes(folder.file("inbox.html"), kInboxPage);
    struct Case {
        const char* what;
        const char* expected;
    };
    // Titles are lower-cased and lose the blank at their end, as in "Cheap Pills Offer ". The
    // senders have two lines for three messages: Eve's cell has a class, so it is not taken as a
    // sender, and no empty line marks the gap.
    const Case cases[] = {
        {"titles", "cheap pills offer\nteam minutes\nhello there\n"},
        {"senders", "Ann Lee\nBob\\tKay\n"},
        {"contacts", "Ann Lee\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = runTool({"scan", c.what, folder.file("inbox.html")});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.expected) << c.what;
    }
}

TEST_F(RulesToolTest, CheckJudgesEveryTitleAsThePassWould)
{
    test::writeFileBytes(folder.file("inbox.html"), kInboxPage);
    // Both words occur in the first title, so the rule named in the output shows which match was
    // kept.
    writeRuleFile({{"pills", false}, {"offer", false}}, folder.file("spam_list.dat"));
    writeRuleFile({{"Bob\tKay", true}}, folder.file("friends.dat"));
    // No not-spam or not-friend file: those lists are empty.

    const ToolRun load = runTool({"check", folder.path(), folder.file("inbox.html")});
    EXPECT_EQ(load.status, 0) << load.err;
    // Pages read by the classic scanners have no address column, so lines end with the reason. Row
    // 2 keeps an empty sender column, and its neighbours' senders do not slip into it.
    EXPECT_EQ(load.out, "0\tspam\tAnn Lee\tcheap pills offer\t Rule: spam_list=pills partial match\n"
                        "1\tnot-spam\tBob\\tKay\tteam minutes\t Rule: Friends_list=Bob\\tKay perfect match\n"
                        "2\tunknown\t\thello there\t\n");

    // "Run" lets a later partial match name the rule.
    const ToolRun run = runTool({"check", "--run", folder.path(), folder.file("inbox.html")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              "0\tspam\tAnn Lee\tcheap pills offer\t Rule: spam_list=offer partial match");

    // Judging writes neither a log nor anything else into the folder.
    EXPECT_FALSE(std::ifstream(folder.file("log.txt")).good());
    // A missing list counts as empty when judging, and must not be created by it.
    EXPECT_FALSE(std::ifstream(folder.file("not_spam_list.dat")).good());
}

TEST_F(RulesToolTest, ExportRefusesAPieceOfARecordUnlessLenient)
{
    const std::string path = folder.file("friends.dat");
    writeRuleFile({{"Ann", true}, {"Bob", false}}, path);
    // Two entries make 2 x 257 = 514 bytes, as each is one record of fixed size whatever the
    // length of its text.
    const std::string twoRecords = test::readFileBytes(path);
    // 514 + 86 = 600 bytes, which is the size, remainder and record count the message has to give.
    test::writeFileBytes(path, twoRecords + std::string(86, 'x'));

    const ToolRun refused = runTool({"export", path});
    EXPECT_EQ(refused.status, 2);
    // Nothing may be printed before the refusal; a partial list on the standard output could be
    // taken for the whole one.
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "quellix-rules: " + path +
                               ": 600 bytes are not a whole number of "
                               "257-byte records (86 bytes over 2 records); --lenient exports the 2\n");

    // With --lenient the whole records are exported and the 86 bytes at the end are dropped.
    const ToolRun lenient = runTool({"export", "--lenient", path});
    EXPECT_EQ(lenient.status, 0) << lenient.err;
    EXPECT_EQ(lenient.out, "exact\tAnn\ncontains\tBob\n");

    // Whole records, and none at all, need no leave.
    test::writeFileBytes(path, twoRecords);
    EXPECT_EQ(runTool({"export", path}).out, "exact\tAnn\ncontains\tBob\n");
    test::writeFileBytes(path, "");
    EXPECT_EQ(runTool({"export", path}).status, 0);
}

// A mistyped folder would otherwise look like four empty lists and judge each title as unknown, so
// "check" insists on at least one rule file.
TEST_F(RulesToolTest, CheckNeedsAFolderHoldingARuleFile)
{
    test::writeFileBytes(folder.file("inbox.html"), kInboxPage);
    test::writeFileBytes(folder.file("plain"), "");
    ASSERT_TRUE(std::filesystem::create_directory(folder.file("empty")));
    ASSERT_TRUE(std::filesystem::create_directory(folder.file("one")));
    // One of the four files is enough, and it need not be the spam list.
    writeRuleFile({{"pills", false}}, folder.file("one/not_friends.dat"));
    struct Case {
        std::string folder;
        std::string err; // "" when it judges the page
    };
    const Case cases[] = {
        {folder.file("missing"), folder.file("missing") + ": File not found"},
        {folder.file("plain"), folder.file("plain") + ": not a folder"},
        {folder.file("empty"), folder.file("empty") + ": holds none of the rule files spam_list.dat, "
                                                      "not_spam_list.dat, friends.dat, not_friends.dat"},
        {folder.file("one"), ""},
    };
    for (const auto& c : cases) {
        const ToolRun run = runTool({"check", c.folder, folder.file("inbox.html")});
        // An empty expected message selects the case in which the page is judged.
        if (c.err.empty()) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_NE(run.out, "");
        } else {
            EXPECT_EQ(run.status, 2) << c.folder;
            EXPECT_EQ(run.err, "quellix-rules: " + c.err + "\n");
            EXPECT_EQ(run.out, "");
        }
    }
}

TEST_F(RulesToolTest, HelpAndVersionGoToStandardOutput)
{
    // Help that was asked for is a success and goes to the standard output. "import --help" shows
    // that it wins over the missing file name.
    for (const auto& args : {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"},
                             std::vector<std::string>{"import", "--help"}}) {
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.starts_with("usage: quellix-rules export [--lenient] FILE.dat\n")) << run.out;
        EXPECT_EQ(run.err, "");
    }
    const ToolRun version = runTool({"--version"});
    EXPECT_EQ(version.status, 0);
    // QUELLIX_VERSION is a string literal, joined with its neighbours at compile time.
    EXPECT_EQ(version.out, "quellix-rules " QUELLIX_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

// Two kinds of error share status 2: wrong command lines, which also print the usage, and files
// that cannot be used, which do not.
TEST_F(RulesToolTest, ErrorsExitWithStatusTwo)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
        bool usage;
    };
    // Lets the last case get past the search for a rule file, so that it fails on the page, which
    // is a folder there.
    writeRuleFile({{"pills", false}}, folder.file("spam_list.dat"));
    // In "check --run page.html" the one name counts as the folder, so PAGE is what is missing.
    // After "--" a name may start with a dash. The import case needs --allow-empty because runTool
    // passes an empty input, which would be a reason of its own to refuse.
    const Case cases[] = {
        {{}, "no command given", true},
        {{"frobnicate"}, "unknown command \"frobnicate\"", true},
        {{"--frobnicate"}, "unknown option \"--frobnicate\"", true},
        {{"export"}, "export: FILE.dat is missing", true},
        {{"export", "a.dat", "b.dat"}, "export: unexpected argument \"b.dat\"", true},
        {{"import", "--force", "a.dat"}, "import: unknown option \"--force\"", true},
        {{"import", "--lenient", "a.dat"}, "import: unknown option \"--lenient\"", true},
        {{"scan", "words", "x.html"}, "scan: expected titles, senders or contacts, not \"words\"", true},
        {{"scan", "titles"}, "scan: PAGE is missing", true},
        {{"check", "--run", "page.html"}, "check: PAGE is missing", true},
        {{"check", "-r", folder.path(), "page.html"}, "check: unknown option \"-r\"", true},
        {{"export", folder.file("missing.dat")}, "missing.dat: File not found", false},
        {{"export", "--", "-missing.dat"}, "-missing.dat: File not found", false},
        {{"scan", "titles", folder.file("missing.html")}, "missing.html: File not found", false},
        {{"import", "--allow-empty", folder.file("no/such/folder.dat")}, "folder.dat: File not found", false},
        {{"check", folder.path(), folder.path()}, "File access denied", false},
    };
    for (const auto& c : cases) {
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Checked in both directions: the usage must appear for a wrong command line and must be
        // absent for a file error.
        EXPECT_EQ(run.err.find("usage:") != std::string::npos, c.usage) << run.err;
    }
}

TEST_F(RulesToolTest, TheProgramPrintsBytesUnconverted)
{
    // 0xE9 alone is not valid UTF-8, so any conversion between the program and its output would
    // show.
    writeRuleFile({{"caf\xE9", true}}, folder.file("spam_list.dat"));
    const std::string command = std::string(QUELLIX_RULES_BINARY) + " export '" + folder.file("spam_list.dat") + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    // Reads until fread returns 0, appending by count, so the bytes are collected as they are and
    // output longer than the buffer still arrives whole.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, got);
    const int status = ::pclose(pipe);
    EXPECT_EQ(out, "exact\tcaf\xE9\n");
    // pclose returns a wait status, not an exit code, hence the macros.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Without a command the process itself must end with 2, which shows that main passes on the
    // status the in-process tests see.
    EXPECT_EQ(WEXITSTATUS(std::system((std::string(QUELLIX_RULES_BINARY) + " 2>/dev/null").c_str())), 2);
}

// What the real program prints on its standard error for `import PATH < input`, run as its
// own process, as a user runs it beside a running Quellix.
std::string importByTheProgram(const std::string& path, const std::string& inputFile)
{
    // The order of the redirections matters: the standard error is sent to the pipe first, then
    // the standard output is dropped. The other way round both would go to /dev/null.
    const std::string command = std::string(QUELLIX_RULES_BINARY) + " import '" + path + "' < '" + inputFile +
                                "' 2>&1 >/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "popen failed";
    std::string err;
    char buffer[256];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        err.append(buffer, got);
    const int status = ::pclose(pipe);
    // A failed run adds its raw wait status to the text, so it cannot equal the expected warning
    // or the empty string. On Linux exit code 2 appears as 512.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        err += "(exit status " + std::to_string(status) + ")";
    return err;
}

// A Quellix that runs holds its mark in the user's runtime folder, beside its lock; the tool
// finds it there, and warns only when that copy's rule files are the ones it replaces. The
// import goes on either way.
TEST_F(RulesToolTest, ImportWarnsWhenQuellixRunsWithTheFilesFolder)
{
    const test::TempFolder runtime; // made for this user alone, as the runtime folder is
    // Set in the test's environment, from which the shell and the program started by popen inherit
    // it.
    const test::ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", runtime.path().c_str());
    const test::TempFolder other;
    // Has to exist, because the path "sub/.." in the second case can only be followed through a
    // real folder.
    std::filesystem::create_directory(folder.file("sub"));
    // Names the folder as the running copy knows it, so the detour through "sub/.." must not show
    // in the message.
    const std::string warning = "quellix-rules: Quellix is running with its rule files in \"" + folder.path() +
                                "\": it reads spam_list.dat again and shows the imported list\n";
    const struct {
        const char* what;
        // A function rather than a ready mark, so that each mark is made when its case runs. Marks
        // made with the table would all share one runtime folder at once.
        std::function<std::unique_ptr<RunningCopyMark>()> running;
        std::string path;
        bool warned;
    } cases[] = {
        {"a copy runs with the file's folder",
         [&] { return std::make_unique<RunningCopyMark>(runtime.path(), folder.path()); }, folder.file("spam_list.dat"),
         true},
        {"the same folder by another way there",
         [&] { return std::make_unique<RunningCopyMark>(runtime.path(), folder.path()); },
         folder.file("sub/../spam_list.dat"), true},
        {"a copy runs with another folder",
         [&] { return std::make_unique<RunningCopyMark>(runtime.path(), other.path()); }, folder.file("spam_list.dat"),
         false},
        {"a file of the folder that is no rule list",
         [&] { return std::make_unique<RunningCopyMark>(runtime.path(), folder.path()); },
         folder.file("spam_backup.dat"), false},
        {"no copy runs", [] { return std::unique_ptr<RunningCopyMark>(); }, folder.file("spam_list.dat"), false},
        {"a copy that ended without a word left its mark",
         [&] {
             // The copy's process ends with the mark still there, as at a crash.
             test::reportFromChild([&] {
                 // Created with new and not deleted, since its destructor would take the mark away
                 // and the case would be the same as a normal end.
                 new RunningCopyMark(runtime.path(), folder.path());
                 return std::string();
             });
             // Makes sure the mark outlived its process; without it this case would merely repeat
             // "no copy runs".
             EXPECT_TRUE(std::filesystem::exists(runtime.file("Quellix.folder")));
             return std::unique_ptr<RunningCopyMark>();
         },
         folder.file("spam_list.dat"), false},
    };
    const std::string input = folder.file("lines.txt");
    test::writeFileBytes(input, "contains\tlottery\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's list, so the one loaded below must come from this import.
        std::filesystem::remove(c.path);
        // Held until the end of the round, so the copy counts as running during the import and its
        // mark is gone before the next case.
        const std::unique_ptr<RunningCopyMark> running = c.running();
        EXPECT_EQ(importByTheProgram(c.path, input), c.warned ? warning : std::string());
        RuleList imported;
        loadRuleFile(imported, c.path);
        // Checked in each case: the warning is information and does not hold the import back.
        EXPECT_EQ(imported, (RuleList{{"lottery", false}}));
    }
    // A copy that ends takes its mark with it.
    {
        // The block ends the object's life, which must remove the mark before the check that
        // follows.
        const RunningCopyMark ending(runtime.path(), folder.path());
    }
    EXPECT_FALSE(std::filesystem::exists(runtime.file("Quellix.folder")));
}

} // namespace
} // namespace quellix::tool
