// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailpage/layout_file.h"

#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/shipped_and_user_folders.h"
#include "support/temp_folder.h"
#include "support/user_nobody.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quellix::mailpage {
namespace {

using test::shippedAndUserFolders;
using test::TempFolder;
using test::writeFileBytes;
using ::testing::HasSubstr;

// A layout file as its keys and their values in JSON, in file order.
using Fields = std::vector<std::pair<std::string, std::string>>;

const Fields kComplete = {
    {"quellix-layout", "1"},
    {"caption", R"("Example Mail")"},
    {"inbox", R"(["#inbox", "body.mail"])"},
    {"signedOut", R"(["#login"])"},
    {"list", R"("#list")"},
    {"rows", R"("#list > tr.row")"},
    {"identity", R"("data-id")"},
    {"title", R"(".title")"},
    {"sender", R"(".from")"},
    {"senderAddress", R"({"element": ".from", "attribute": "title"})"},
    {"select", R"({"gesture": "control-click", "target": "td.pick"})"},
    {"selected", R"(".selected")"},
    {"delete", R"("#delete")"},
    {"checkMail", R"("#refresh")"},
    {"busy", R"(".loading")"},
    {"deleteOutcome", R"({"confirmed": "#notes .done", "refused": "#notes .error"})"},
    {"changesInPlace", "true"},
};

const char* const kRequiredKeys[] = {"quellix-layout", "caption",   "inbox",         "list",   "rows",
                                     "identity",       "title",     "sender",        "select", "selected",
                                     "delete",         "checkMail", "changesInPlace"};

std::string fileText(const Fields& fields)
{
    std::string text = "{\n";
    for (const auto& [key, value] : fields)
        text += (text.size() > 2 ? ",\n  \"" : "  \"") + key + "\": " + value;
    return text + "\n}\n";
}

Fields without(const std::string& key)
{
    Fields fields = kComplete;
    std::erase_if(fields, [&key](const auto& field) { return field.first == key; });
    return fields;
}

Fields with(const std::string& key, const std::string& value)
{
    Fields fields = kComplete;
    const auto found = std::find_if(fields.begin(), fields.end(),
                                    [&key](const auto& field) { return field.first == key; });
    if (found == fields.end())
        fields.emplace_back(key, value);
    else
        found->second = value;
    return fields;
}

// Why parseLayoutFile refused `text`, or "accepted".
std::string refusal(std::string_view text)
{
    try {
        parseLayoutFile(text, "example");
    } catch (const LayoutFileError& error) {
        return error.what();
    }
    return "accepted";
}

std::vector<std::string> namesOf(const LayoutCatalog& catalog)
{
    std::vector<std::string> names;
    for (const SiteLayout& layout : catalog.layouts)
        names.push_back(layout.name);
    return names;
}

TEST(ParseLayoutFile, ReadsEveryKeyIntoTheLayout)
{
    const SiteLayout layout = parseLayoutFile(fileText(kComplete), "example");
    EXPECT_EQ(layout.name, "example");
    EXPECT_EQ(layout.caption, "Example Mail");
    EXPECT_EQ(layout.inboxPage, (std::vector<std::string>{"#inbox", "body.mail"}));
    EXPECT_EQ(layout.signedOutPage, std::vector<std::string>{"#login"});
    EXPECT_EQ(layout.list, "#list");
    EXPECT_EQ(layout.rows, "#list > tr.row");
    EXPECT_EQ(layout.identityAttribute, "data-id");
    EXPECT_EQ(layout.titleText, ".title");
    EXPECT_EQ(layout.senderText, ".from");
    EXPECT_EQ(layout.senderAddress, ".from");
    EXPECT_EQ(layout.senderAddressAttribute, "title");
    EXPECT_EQ(layout.selectGesture, SelectGesture::ControlClick);
    EXPECT_EQ(layout.selectTarget, "td.pick");
    EXPECT_EQ(layout.selectedRow, ".selected");
    EXPECT_EQ(layout.deleteControl, "#delete");
    EXPECT_EQ(layout.checkMailControl, "#refresh");
    EXPECT_EQ(layout.listBusy, ".loading");
    EXPECT_EQ(layout.deleteConfirmed, "#notes .done");
    EXPECT_EQ(layout.deleteRefused, "#notes .error");
    EXPECT_TRUE(layout.changesInPlace);
}

TEST(ParseLayoutFile, KeysASiteMayLackAreLeftEmptyWhenAbsent)
{
    Fields fields = kComplete;
    std::erase_if(fields, [](const auto& field) {
        return field.first == "signedOut" || field.first == "senderAddress" || field.first == "busy" ||
               field.first == "deleteOutcome";
    });
    const SiteLayout layout = parseLayoutFile(fileText(fields), "example");
    EXPECT_TRUE(layout.signedOutPage.empty());
    EXPECT_EQ(layout.senderAddress, "");
    EXPECT_EQ(layout.senderAddressAttribute, "");
    EXPECT_EQ(layout.listBusy, "");
    EXPECT_EQ(layout.deleteConfirmed, "");
    EXPECT_EQ(layout.deleteRefused, "");
    EXPECT_EQ(
        parseLayoutFile(fileText(with("select", R"({"gesture": "click", "target": "input"})")), "x").selectGesture,
        SelectGesture::Click);
    EXPECT_TRUE(parseLayoutFile(fileText(with("signedOut", "[]")), "x").signedOutPage.empty());
}

TEST(ParseLayoutFile, EachRequiredKeyMissingRefusesTheFileNamingIt)
{
    for (const char* key : kRequiredKeys)
        EXPECT_EQ(refusal(fileText(without(key))), "\"" + std::string(key) + "\" is missing") << key;
}

TEST(ParseLayoutFile, AValueOfTheWrongKindOrEmptyRefusesTheFileNamingItsKey)
{
    const struct {
        const char* key;
        const char* value;
        const char* refusal;
    } cases[] = {
        {"quellix-layout", R"("1")", R"("quellix-layout" must be 1)"},
        {"quellix-layout", "1.5", R"("quellix-layout" must be 1)"},
        {"quellix-layout", "0", R"("quellix-layout" must be 1)"},
        {"caption", "7", R"("caption" must be a string, in quotes)"},
        {"caption", R"("")", R"("caption" must not be empty)"},
        {"inbox", R"("#inbox")", R"("inbox" must be a list of strings, in brackets)"},
        {"inbox", "[]", R"("inbox" must name at least one selector)"},
        {"inbox", R"(["#inbox", 3])", R"("inbox" must list strings, in quotes)"},
        {"inbox", R"(["#inbox", ""])", R"("inbox" must not list an empty string)"},
        {"signedOut", R"("#login")", R"("signedOut" must be a list of strings, in brackets)"},
        {"signedOut", R"([null])", R"("signedOut" must list strings, in quotes)"},
        {"list", "null", R"("list" must be a string, in quotes)"},
        // Plain JSON, but a layout that names no rows.
        {"rows", R"("")", R"("rows" must not be empty)"},
        {"rows", R"(" \t ")", R"("rows" must not be empty)"},
        {"rows", R"(["tr"])", R"("rows" must be a string, in quotes)"},
        {"identity", "true", R"("identity" must be a string, in quotes)"},
        {"title", "{}", R"("title" must be a string, in quotes)"},
        {"sender", R"("")", R"("sender" must not be empty)"},
        {"senderAddress", R"(".from")", R"("senderAddress" must be an object, in braces)"},
        {"senderAddress", R"({"element": ".from"})", R"("senderAddress.attribute" is missing)"},
        {"senderAddress", R"({"element": "", "attribute": "title"})", R"("senderAddress.element" must not be empty)"},
        {"select", R"("input")", R"("select" must be an object, in braces)"},
        {"select", R"({"target": "input"})", R"("select.gesture" is missing)"},
        {"select", R"({"gesture": "double-click", "target": "input"})",
         R"("select.gesture" must be "click" or "control-click")"},
        {"select", R"({"gesture": "click"})", R"("select.target" is missing)"},
        {"select", R"({"gesture": "click", "target": 1})", R"("select.target" must be a string, in quotes)"},
        {"selected", "[]", R"("selected" must be a string, in quotes)"},
        {"delete", R"("")", R"("delete" must not be empty)"},
        {"checkMail", "0", R"("checkMail" must be a string, in quotes)"},
        {"busy", R"("")", R"("busy" must not be empty)"},
        {"deleteOutcome", R"(".done")", R"("deleteOutcome" must be an object, in braces)"},
        {"deleteOutcome", R"({"confirmed": ".done"})", R"("deleteOutcome.refused" is missing)"},
        {"deleteOutcome", R"({"refused": ".error"})", R"("deleteOutcome.confirmed" is missing)"},
        {"deleteOutcome", R"({"confirmed": "", "refused": ".error"})",
         R"("deleteOutcome.confirmed" must not be empty)"},
        {"deleteOutcome", R"({"confirmed": ".done", "refused": ["x"]})",
         R"("deleteOutcome.refused" must be a string, in quotes)"},
        {"changesInPlace", R"("yes")", R"("changesInPlace" must be true or false)"},
        {"changesInPlace", "1", R"("changesInPlace" must be true or false)"},
        // Selectors outside the subset both readers of pages understand.
        {"title", R"("a:hover > span")", R"("title": unsupported selector ':hover' in "a:hover > span")"},
        {"inbox", R"(["#inbox", "body + p"])", R"("inbox": unsupported combinator '+' in "body + p")"},
        {"select", R"({"gesture": "click", "target": "td >"})",
         R"("select.target": malformed selector "td >": nothing after '>')"},
        {"busy", R"("[data-busy")", R"("busy": malformed selector "[data-busy": '[' is not closed)"},
        {"deleteOutcome", R"({"confirmed": ".done:first-child", "refused": ".error"})",
         R"("deleteOutcome.confirmed": unsupported selector ':first-child' in ".done:first-child")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(fileText(with(c.key, c.value))), c.refusal) << c.key << ": " << c.value;
}

TEST(ParseLayoutFile, RefusesWhatIsNoLayoutOfThisFormat)
{
    const std::string complete = fileText(kComplete);
    const struct {
        std::string text;
        std::string refusal;
    } cases[] = {
        {fileText(with("delte", R"("#delete")")), "unknown key \"delte\""},
        {fileText(with("select", R"({"gesture": "click", "target": "input", "button": 1})")),
         "unknown key \"select.button\""},
        {fileText(with("senderAddress", R"({"element": "a", "attribute": "title", "text": "a"})")),
         "unknown key \"senderAddress.text\""},
        {fileText(with("deleteOutcome", R"({"confirmed": "a", "refused": "b", "gone": "c"})")),
         "unknown key \"deleteOutcome.gone\""},
        {fileText(with("quellix-layout", "2")), "made for a newer Quellix: layout format 2, this one reads format 1"},
        {fileText(with("shadowRoot", "true")), "unknown key \"shadowRoot\""},
        {"", "the file is empty"},
        {"[]", "the file must hold one JSON object, in braces"},
        {R"("rows")", "the file must hold one JSON object, in braces"},
        // The first of two values for one key could be the one its writer checked.
        {complete.substr(0, complete.size() - 3) + ",\n  \"delete\": \"#other\"\n}\n", "\"delete\" is given twice"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.text), c.refusal) << c.text;

    // A newer program's file is named as that, though it holds keys this one does not know.
    Fields newer = with("quellix-layout", "2");
    newer.emplace_back("shadowRoot", "true");
    EXPECT_THAT(refusal(fileText(newer)), HasSubstr("newer Quellix"));
}

TEST(ParseLayoutFile, RefusesBytesThatAreNoJsonInUtf8)
{
    const std::string complete = fileText(kComplete);
    const std::string cases[] = {
        complete.substr(0, complete.size() - 3),                // cut short
        fileText(with("caption", "\"Example \xC3\x28 Mail\"")), // invalid UTF-8 in a string
        fileText(with("caption", "\"Example \xFF Mail\"")),     // a byte UTF-8 never has
        fileText(with("rows", "'tr'")),                         // not JSON's quotes
        complete + "{}",                                        // a second value after the object
        "{\"quellix-layout\": 1, // a comment\n}",              // JSON has no comments
        fileText(with("caption", "1e400")),                     // a number beyond any double
    };
    for (const std::string& text : cases)
        EXPECT_THAT(refusal(text), HasSubstr("not valid JSON")) << text;
}

TEST(ParseLayoutFile, ReadsBothShippedLayouts)
{
    const std::string folder = QUELLIX_SHIPPED_LAYOUTS;
    const LayoutCatalog catalog = loadLayoutFolders(std::span(&folder, 1));
    EXPECT_TRUE(catalog.problems.empty()) << catalog.problems.front().path << ": " << catalog.problems.front().reason;
    ASSERT_EQ(namesOf(catalog), (std::vector<std::string>{"roundcube-elastic", "roundcube-larry"}));
    const SiteLayout& elastic = catalog.layouts[0];
    const SiteLayout& larry = catalog.layouts[1];
    EXPECT_EQ(elastic.caption, "Roundcube (elastic skin)");
    EXPECT_EQ(larry.caption, "Roundcube (larry skin)");
    EXPECT_EQ(elastic.selectGesture, SelectGesture::Click);
    EXPECT_EQ(larry.selectGesture, SelectGesture::ControlClick);
    for (const SiteLayout& layout : catalog.layouts) {
        EXPECT_EQ(layout.identityAttribute, "id") << layout.name;
        EXPECT_TRUE(layout.changesInPlace) << layout.name;
        EXPECT_FALSE(layout.signedOutPage.empty()) << layout.name;
        EXPECT_EQ(layout.senderAddressAttribute, "title") << layout.name;
        // Roundcube hides the rows at the press, before its server has moved anything.
        EXPECT_EQ(layout.deleteConfirmed, "#messagestack .confirmation") << layout.name;
    }
    EXPECT_EQ(elastic.deleteRefused, "#messagestack .error, #messagestack .warning");
    // larry shows an error in a dialog box of its own instead.
    EXPECT_EQ(larry.deleteRefused, "#messagestack .error, #messagestack .warning, div.ui-dialog.error");
}

// A layout file of the complete fields with its caption set, so that which copy was read shows.
void writeLayout(const std::string& path, const std::string& caption)
{
    writeFileBytes(path, fileText(with("caption", "\"" + caption + "\"")));
}

TEST(LoadLayoutFolders, TheUsersFolderComesFirstAndReplacesAShippedLayoutOfItsName)
{
    const TempFolder root;
    const std::vector<std::string> folders = shippedAndUserFolders(root);
    writeLayout(folders[0] + "/alpha.json", "shipped alpha");
    writeLayout(folders[0] + "/beta.json", "shipped beta");
    writeLayout(folders[0] + "/gamma.json", "shipped gamma");
    writeLayout(folders[1] + "/gamma.json", "user gamma");
    writeLayout(folders[1] + "/beta.json", "user beta");
    writeLayout(folders[1] + "/delta.json", "user delta");

    const LayoutCatalog catalog = loadLayoutFolders(folders);
    EXPECT_TRUE(catalog.problems.empty());
    ASSERT_EQ(namesOf(catalog), (std::vector<std::string>{"beta", "delta", "gamma", "alpha"}));
    EXPECT_EQ(catalog.layouts[0].caption, "user beta");
    EXPECT_EQ(catalog.layouts[2].caption, "user gamma");
    EXPECT_EQ(catalog.layouts[3].caption, "shipped alpha");
}

TEST(LoadLayoutFolders, ADamagedUserCopyLeavesTheShippedLayoutOfItsNameInUse)
{
    const TempFolder root;
    const std::vector<std::string> folders = shippedAndUserFolders(root);
    writeLayout(folders[0] + "/beta.json", "shipped beta");
    writeFileBytes(folders[1] + "/beta.json", fileText(without("delete")));

    const LayoutCatalog catalog = loadLayoutFolders(folders);
    ASSERT_EQ(namesOf(catalog), std::vector<std::string>{"beta"});
    EXPECT_EQ(catalog.layouts[0].caption, "shipped beta");
    EXPECT_EQ(catalog.problems, (std::vector<LayoutProblem>{{folders[1] + "/beta.json", "\"delete\" is missing"}}));
}

TEST(LoadLayoutFolders, SkipsEachDamagedFileNamingItOnceAndKeepsTheRest)
{
    const TempFolder root;
    const std::string folder = root.file("layouts");
    std::filesystem::create_directory(folder);
    writeLayout(folder + "/good.json", "good");
    writeFileBytes(folder + "/broken.json", "{\"quellix-layout\": 1,");
    writeFileBytes(folder + "/newer.json", fileText(with("quellix-layout", "2")));
    // The largest file read, and one byte more: blanks after the object keep it valid JSON,
    // so only its size refuses it.
    const std::string complete = fileText(with("caption", "\"largest\""));
    writeFileBytes(folder + "/largest.json", complete + std::string(kLayoutFileMaxBytes - complete.size(), ' '));
    writeFileBytes(folder + "/too-large.json", complete + std::string(kLayoutFileMaxBytes + 1 - complete.size(), ' '));
    std::filesystem::create_directory(folder + "/folder.json");
    writeFileBytes(folder + "/notes.txt", "not a layout");
    writeFileBytes(folder + "/good.json~", "an editor's copy");
    // Read without waiting for a writer that never comes.
    ASSERT_EQ(::mkfifo((folder + "/pipe.json").c_str(), 0600), 0);

    const LayoutCatalog catalog = loadLayoutFolders(std::span(&folder, 1));
    EXPECT_EQ(namesOf(catalog), (std::vector<std::string>{"good", "largest"}));
    ASSERT_EQ(catalog.problems.size(), 5U);
    EXPECT_EQ(catalog.problems[0].path, folder + "/broken.json");
    EXPECT_THAT(catalog.problems[0].reason, ::testing::StartsWith("not valid JSON: "));
    const std::vector<LayoutProblem> others{
        {folder + "/folder.json", "File access denied"},
        {folder + "/newer.json", "made for a newer Quellix: layout format 2, this one reads format 1"},
        {folder + "/pipe.json", "Not a regular file"},
        {folder + "/too-large.json", "larger than 64 KiB"},
    };
    EXPECT_EQ(std::vector(catalog.problems.begin() + 1, catalog.problems.end()), others);
}

TEST(LoadLayoutFolders, AFolderThatIsMissingHoldsNoneAndOneThatIsAFileIsAProblem)
{
    const TempFolder root;
    writeFileBytes(root.file("plain"), "a file");
    const std::vector<std::string> folders{root.file("absent"), root.file("plain")};
    const LayoutCatalog catalog = loadLayoutFolders(folders);
    EXPECT_TRUE(catalog.layouts.empty());
    EXPECT_EQ(catalog.problems, (std::vector<LayoutProblem>{{root.file("plain"), "not a folder"}}));
}

TEST(LoadLayoutFolders, AFileOrFolderTheUserMayNotReadIsAProblem)
{
    const TempFolder root;
    const std::string shut = root.file("shut");
    const std::string open = root.file("open");
    std::filesystem::create_directory(shut);
    std::filesystem::create_directory(open);
    writeLayout(shut + "/hidden.json", "hidden");
    writeLayout(open + "/locked.json", "locked");
    writeLayout(open + "/readable.json", "readable");
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((open + "/readable.json").c_str(), 0644), 0);
    ASSERT_EQ(::chmod((open + "/locked.json").c_str(), 0), 0);
    ASSERT_EQ(::chmod(shut.c_str(), 0), 0);
    struct Reopen {
        std::string folder;
        ~Reopen() { std::filesystem::permissions(folder, std::filesystem::perms::owner_all); }
    } reopen{shut};

    // Root reads every file whatever its mode: the reading is done by an ordinary user.
    const std::string report = test::reportFromChild([&]() -> std::string {
        if (::geteuid() == 0) {
            if (std::string failed = test::becomeUserNobody(); !failed.empty())
                return failed;
        }
        const std::vector<std::string> folders{open, shut};
        const LayoutCatalog catalog = loadLayoutFolders(folders);
        std::string text;
        for (const SiteLayout& layout : catalog.layouts)
            text += "layout " + layout.name + "\n";
        for (const LayoutProblem& problem : catalog.problems)
            text += problem.path + ": " + problem.reason + "\n";
        return text;
    });
    // The folders are read from the last: the closed one is named first.
    EXPECT_EQ(report,
              "layout readable\n" + shut + ": File access denied\n" + open + "/locked.json: File access denied\n");
}

} // namespace
} // namespace quellix::mailpage
