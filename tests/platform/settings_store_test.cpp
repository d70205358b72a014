// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings_store.h"

#include "platform/file_io.h"
#include "platform/io_error.h"
#include "support/file_mode.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace quellix {
namespace {

using namespace std::string_literals;
using test::modeOf;

// Keys are given without the root; the store puts HKEY_CURRENT_USER in front of them in the file.
constexpr std::string_view kQuellixKey = "Software\\Quellix";

// A missing file gives a marker text instead of an empty optional, so a comparison fails with
// something readable and nothing is dereferenced.
std::string fileBytes(const std::string& path)
{
    const auto file = readWholeFile(path, ReadAccess::ReadOnly);
    return file ? file->bytes : std::string("<missing>");
}

// Binary mode and the length carried by the view keep each byte as given, NULs included. The
// folder must exist already, as a stream makes none.
void putFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

TEST(SettingsStore, MissingFileIsAnEmptyStoreAndNothingIsWrittenUntilAWrite)
{
    test::TempFolder folder;
    const std::string path = folder.file("settings.reg");
    SettingsStore store(path);
    EXPECT_FALSE(store.loadProblem());
    EXPECT_EQ(store.read(kQuellixKey, "ShowCmd"), std::nullopt);
    // Removing what was never there reports false and, like the reads, must not bring the file
    // into being.
    EXPECT_FALSE(store.remove(kQuellixKey, "ShowCmd"));
    EXPECT_FALSE(fileExists(path));
}

TEST(SettingsStore, EveryKindOfValueComesBackFromTheFile)
{
    test::TempFolder folder;
    // The folders are missing: the first write makes them, for this user only.
    const std::string path = folder.file("config/Quellix/settings.reg");
    // Collects the bytes 0x00 to 0x1F and 0x7F, 33 in all. The line feed among them would cut a
    // line of the file in two if written raw, and the NUL would end a C string early.
    std::string controlBytes;
    for (int b = 0; b < 0x20; ++b)
        controlBytes += static_cast<char>(b);
    controlBytes += '\x7F';

    struct Entry {
        std::string key, name;
        SettingsValue value;
    };
    // The rows pick values that could break the text form: quotes and backslashes, a value that
    // looks like a key line, lone high bytes that are not valid UTF-8, an empty name, empty text
    // and empty bytes, and the largest 32-bit number. Each must come back byte for byte and with
    // its type.
    const Entry entries[] = {
        {"Software\\Quellix", "12/15/2026", "3"s},
        {"Software\\Quellix", "ShowCmd", std::uint32_t{3}},
        {"Software\\Quellix", "Flags", std::uint32_t{0xFFFFFFFF}},
        {"Software\\Quellix", "NormPos(1920x1080)", "10,20,810,620"s},
        {"Software\\Quellix", "say \"hi\" \\ bye", "C:\\Mail\\\"inbox\"\\"s},
        {"Software\\Quellix", "lines\r\n" + controlBytes, controlBytes + "\n[HKEY_CURRENT_USER\\x]"},
        {"Software\\Quellix", "caf\xC3\xA9 \xE9t\xE9", "\xE4\xF6\xFC \xC3\xA4\xFF"s},
        {"Software\\Quellix", "empty", ""s},
        {"Software\\Quellix", "", "unnamed"s},
        {"Form3", "SpinEdit1_Value", SettingsBytes{0, 0, 0, 0, 0, 0, 0, 0xF0, 0x02, 0x40}},
        {"Form3", "none", SettingsBytes{}},
        {"Form3", "\"", SettingsBytes{0x5C, 0x22, 0x0A}},
    };
    {
        SettingsStore store(path);
        for (const auto& e : entries)
            store.write(e.key, e.name, e.value);
        // This first round reads from the store that wrote; the round after reopening proves that
        // the file holds the same.
        for (const auto& e : entries)
            EXPECT_EQ(store.read(e.key, e.name), e.value) << e.name;
    }
    // The modes are checked on the file and on both folders, since the first write had to make all
    // three.
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(folder.file("config/Quellix")), 0700u);
    EXPECT_EQ(modeOf(folder.file("config")), 0700u);

    const SettingsStore reopened(path);
    // The message dereferences the problem, which is fine because the streamed part is evaluated
    // only when the check fails, that is when there is a problem to show.
    EXPECT_FALSE(reopened.loadProblem()) << *reopened.loadProblem();
    for (const auto& e : entries)
        EXPECT_EQ(reopened.read(e.key, e.name), e.value) << e.name;
}

// Settings kept in a folder of dotfiles, linked to from the settings folder.
TEST(SettingsStore, ALinkedSettingsFileIsReadAndWrittenAtItsTarget)
{
    test::TempFolder folder;
    std::filesystem::create_directories(folder.file("config/Quellix"));
    std::filesystem::create_directories(folder.file("dotfiles"));
    const std::string target = folder.file("dotfiles/quellix.reg");
    const std::string path = folder.file("config/Quellix/settings.reg");
    {
        // The target is written through its own path first, so the link below has a valid file
        // with the value 3 to lead to.
        SettingsStore store(target);
        store.write(kQuellixKey, "ShowCmd", std::uint32_t{3});
    }
    // A relative link is resolved from the folder that holds it: two steps up from config/Quellix
    // is the test's folder, then down into dotfiles.
    std::filesystem::create_symlink("../../dotfiles/quellix.reg", path);

    SettingsStore store(path);
    EXPECT_FALSE(store.loadProblem());
    EXPECT_EQ(store.readNumber(kQuellixKey, "ShowCmd"), 3u);
    store.write(kQuellixKey, "ShowCmd", std::uint32_t{1});

    // A rewrite puts a new file in the old one's place. Done at the link's own path it would
    // replace the link by a plain file and leave the target at 3, so the link must survive and the
    // target must hold 1.
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(SettingsStore(target).readNumber(kQuellixKey, "ShowCmd"), 1u);
    // With one name in each folder, no temporary file of the rewrite was left behind on either
    // side of the link.
    EXPECT_EQ(test::fileNamesIn(folder.file("dotfiles")), std::vector<std::string>{"quellix.reg"});
    EXPECT_EQ(test::fileNamesIn(folder.file("config/Quellix")), std::vector<std::string>{"settings.reg"});
}

// The same 12 is stored as text, number and bytes, so a read that converted between types would
// give a value where nothing is expected.
TEST(SettingsStore, TypedReadsGiveOnlyTheirOwnType)
{
    test::TempFolder folder;
    SettingsStore store(folder.file("settings.reg"));
    store.write(kQuellixKey, "text", "12"s);
    store.write(kQuellixKey, "number", std::uint32_t{12});
    store.write(kQuellixKey, "bytes", SettingsBytes{12});

    EXPECT_EQ(store.readText(kQuellixKey, "text"), "12");
    EXPECT_EQ(store.readText(kQuellixKey, "number"), std::nullopt);
    EXPECT_EQ(store.readText(kQuellixKey, "bytes"), std::nullopt);
    EXPECT_EQ(store.readNumber(kQuellixKey, "number"), 12u);
    EXPECT_EQ(store.readNumber(kQuellixKey, "text"), std::nullopt);
    EXPECT_EQ(store.readNumber(kQuellixKey, "bytes"), std::nullopt);
    EXPECT_EQ(store.readBytes(kQuellixKey, "bytes"), SettingsBytes{12});
    EXPECT_EQ(store.readBytes(kQuellixKey, "text"), std::nullopt);
    EXPECT_EQ(store.readBytes(kQuellixKey, "number"), std::nullopt);
    EXPECT_EQ(store.readText(kQuellixKey, "missing"), std::nullopt);
    EXPECT_EQ(store.readText("Software\\Other", "text"), std::nullopt);

    // A value written anew takes its new type.
    store.write(kQuellixKey, "text", std::uint32_t{5});
    // One name holds one value: the number replaces the text and does not stand beside it.
    EXPECT_EQ(store.readText(kQuellixKey, "text"), std::nullopt);
    EXPECT_EQ(store.readNumber(kQuellixKey, "text"), 5u);
}

TEST(SettingsStore, KeysAndNamesIgnoreAsciiCaseAndKeepTheirFirstSpelling)
{
    test::TempFolder folder;
    const std::string path = folder.file("settings.reg");
    SettingsStore store(path);
    // A backslash at the start or end of a key path does not count, so this key and the next are
    // the same one. The second write changes 1 to 3 but keeps the spelling of the first.
    store.write("Software\\Quellix\\", "ShowCmd", std::uint32_t{1});
    store.write("\\SOFTWARE\\quellix", "SHOWCMD", std::uint32_t{3});
    // 0xC4 and 0xE4 differ by 0x20, just as 'A' and 'a' do. Case folding that went beyond the
    // ASCII letters would merge the two names and lose "upper".
    store.write("software\\QUELLIX", "\xC4pfel", "upper"s);
    store.write("software\\QUELLIX", "\xE4pfel", "lower"s); // not an ASCII letter: another name

    const SettingsStore reopened(path);
    // as_const gives both pointers the same type, without which the braced list could not be
    // deduced. The live store and the reopened one must answer alike.
    for (const SettingsStore* s : {&std::as_const(store), &reopened}) {
        EXPECT_EQ(s->readNumber("software\\quellix", "showcmd"), 3u);
        EXPECT_EQ(s->readNumber("Software\\Quellix\\", "ShowCmd"), 3u);
        EXPECT_EQ(s->readText(kQuellixKey, "\xC4pfel"), "upper");
        EXPECT_EQ(s->readText(kQuellixKey, "\xE4pfel"), "lower");
    }
    // Pins the exact layout: header, blank line, key without its outer backslashes, then the
    // values in the order written, numbers as eight hex digits, and line feeds alone as line ends.
    EXPECT_EQ(fileBytes(path), "Windows Registry Editor Version 5.00\n"
                               "\n"
                               "[HKEY_CURRENT_USER\\Software\\Quellix]\n"
                               "\"ShowCmd\"=dword:00000003\n"
                               "\"\xC4pfel\"=\"upper\"\n"
                               "\"\xE4pfel\"=\"lower\"\n");
}

TEST(SettingsStore, RemoveTakesTheValueOutOfTheFile)
{
    test::TempFolder folder;
    const std::string path = folder.file("settings.reg");
    SettingsStore store(path);
    store.write(kQuellixKey, "12/14/2026", "7"s);
    store.write(kQuellixKey, "12/15/2026", "3"s);

    // The key is spelled in another case and with a trailing backslash, so remove has to match
    // keys the way read and write do.
    EXPECT_TRUE(store.remove("SOFTWARE\\Quellix\\", "12/14/2026"));
    EXPECT_EQ(store.read(kQuellixKey, "12/14/2026"), std::nullopt);
    EXPECT_FALSE(store.remove(kQuellixKey, "12/14/2026"));
    // The name exists, but under another key, and that does not count as a match.
    EXPECT_FALSE(store.remove("Form3", "12/15/2026"));

    const SettingsStore reopened(path);
    EXPECT_EQ(reopened.read(kQuellixKey, "12/14/2026"), std::nullopt);
    EXPECT_EQ(reopened.readText(kQuellixKey, "12/15/2026"), "3");
}

TEST(SettingsStore, ChangesUnderSeveralKeysGoInOneRewrite)
{
    test::TempFolder folder;
    const std::string path = folder.file("settings.reg");
    SettingsStore store(path);
    store.write(kQuellixKey, "12/13/2026", "7"s);
    store.write("Software\\Quellix\\History", "11/01/2026", "2"s);

    // Each entry names a key, the values to set and the names to remove. "10/01/2026" was never
    // stored, so removing a missing name must not fail the change. Both keys end up with
    // "12/15/2026" alone.
    store.write({{std::string(kQuellixKey), {{"12/15/2026", "1"s}}, {"12/13/2026"}},
                 {"Software\\Quellix\\History", {{"12/15/2026", "1"s}}, {"11/01/2026", "10/01/2026"}}});

    const SettingsStore reopened(path);
    EXPECT_EQ(reopened.valueNames(kQuellixKey), std::vector<std::string>{"12/15/2026"});
    EXPECT_EQ(reopened.valueNames("SOFTWARE\\quellix\\history"), std::vector<std::string>{"12/15/2026"});
    EXPECT_TRUE(reopened.valueNames("Form3").empty());

    // One bad key path refuses the whole change: the other key is left as it was.
    EXPECT_THROW(store.write({{std::string(kQuellixKey), {{"12/16/2026", "1"s}}, {}},
                              {"Software\nQuellix", {{"x", "1"s}}, {}}}),
                 std::invalid_argument);
    // The good key stands before the bad one, so a store that applied the keys one after the other
    // would already hold "12/16/2026". Neither the file nor the memory may have it.
    EXPECT_EQ(SettingsStore(path).read(kQuellixKey, "12/16/2026"), std::nullopt);
    EXPECT_EQ(store.read(kQuellixKey, "12/16/2026"), std::nullopt);
}

// The file is replaced by a new one at each rewrite, so its inode tells whether it was written.
TEST(SettingsStore, AWriteThatChangesNothingLeavesTheFileAsItIs)
{
    test::TempFolder folder;
    const std::string path = folder.file("settings.reg");
    SettingsStore store(path);
    store.write("Software\\Quellix\\Accounts\\1",
                {{"UidValidity", std::uint32_t{7}}, {"LastJudgedUid", std::uint32_t{40}}});
    // EXPECT is used because ASSERT returns without a value, which does not compile in a lambda
    // that gives back an inode.
    const auto inode = [&] {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_ino;
    };
    const ino_t written = inode();

    // The same values again, under the key and names spelled in another case.
    store.write("software\\quellix\\accounts\\1",
                {{"uidvalidity", std::uint32_t{7}}, {"LastJudgedUid", std::uint32_t{40}}});
    EXPECT_FALSE(store.remove(kQuellixKey, "ShowCmd"));
    EXPECT_EQ(inode(), written);

    // Only one of the two values differs, 41 for 40, and that is enough for a rewrite.
    store.write("Software\\Quellix\\Accounts\\1", "LastJudgedUid", std::uint32_t{41});
    EXPECT_NE(inode(), written);
    EXPECT_EQ(SettingsStore(path).readNumber("Software\\Quellix\\Accounts\\1", "LastJudgedUid"), 41u);
}

TEST(SettingsStore, KeyPathsWithControlBytesAreRefused)
{
    test::TempFolder folder;
    const std::string path = folder.file("settings.reg");
    SettingsStore store(path);
    // A key stands on a line of its own in the file, and a line feed would split it. The write is
    // refused with an exception, while a read of the same key just finds nothing.
    EXPECT_THROW(store.write("Software\nQuellix", "x", "1"s), std::invalid_argument);
    EXPECT_EQ(store.read("Software\nQuellix", "x"), std::nullopt);
    EXPECT_FALSE(fileExists(path));
}

// The damaged file's bytes, and the line the complaint must name.
struct DamagedCase {
    std::string_view what;
    // A std::string and not a C string, because one case starts with a NUL byte.
    std::string bytes;
    // Looked for as a part of the problem text, so the rest of the wording is free to change.
    std::string_view mentions;
};

TEST(SettingsStore, DamagedFileIsSetAsideByteForByteAndTheStoreStartsEmpty)
{
    const DamagedCase cases[] = {
        {"empty file", "", "the file is empty"},
        {"missing header", "[HKEY_CURRENT_USER\\Form3]\n\"a\"=\"b\"\n", "line 1:"},
        {"value before any key", "Windows Registry Editor Version 5.00\n\n\"a\"=dword:00000001\n", "line 3:"},
        {"line of no form", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Form3]\ngarbage\n", "line 4:"},
        {"bad escape", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=\"\\q\"\n", "line 3:"},
        {"unterminated quote", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=\"b\n", "line 3:"},
        {"bad hex",
         "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"ok\"=\"1\"\n"
         "\"a\"=hex:00,\\\n  1\n",
         "line 4:"},
        {"binary junk", "\x00\xFF\xFE\x01 Windows Registry Editor Version 5.00\n"s, "line 1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder folder;
        const std::string path = folder.file("settings.reg");
        const std::string kept = path + ".damaged";
        putFile(path, c.bytes);

        SettingsStore store(path);
        ASSERT_TRUE(store.loadProblem());
        const std::string& problem = *store.loadProblem();
        // The closing quote is part of the search. Without it the path would also be found inside
        // the name of the copy, which starts with the same characters.
        EXPECT_NE(problem.find("\"" + path + "\""), std::string::npos) << problem;
        EXPECT_NE(problem.find("\"" + kept + "\""), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.mentions), std::string::npos) << problem;
        EXPECT_EQ(fileBytes(kept), c.bytes);
        EXPECT_FALSE(fileExists(path));
        // In the bad hex case "ok" stands before the damage and could be read. It must be missing
        // all the same: a damaged file is dropped whole, not loaded up to the fault.
        EXPECT_EQ(store.read("x", "ok"), std::nullopt);

        // The store goes on with a fresh file and leaves the damaged one alone.
        store.write(kQuellixKey, "ShowCmd", std::uint32_t{1});
        EXPECT_EQ(SettingsStore(path).readNumber(kQuellixKey, "ShowCmd"), 1u);
        EXPECT_EQ(fileBytes(kept), c.bytes);
    }
}

TEST(SettingsStore, EarlierDamagedCopiesAreNeverOverwritten)
{
    test::TempFolder folder;
    const std::string path = folder.file("settings.reg");
    putFile(path + ".damaged", "first");
    putFile(path + ".damaged-2", "second");
    putFile(path, "third");

    const SettingsStore store(path);
    ASSERT_TRUE(store.loadProblem());
    // Names are tried in the order .damaged, .damaged-2, .damaged-3, and the first free one is
    // taken.
    EXPECT_NE(store.loadProblem()->find("\"" + path + ".damaged-3\""), std::string::npos) << *store.loadProblem();
    EXPECT_EQ(fileBytes(path + ".damaged"), "first");
    EXPECT_EQ(fileBytes(path + ".damaged-2"), "second");
    EXPECT_EQ(fileBytes(path + ".damaged-3"), "third");
    EXPECT_FALSE(fileExists(path));
}

TEST(SettingsStore, DamagedFileThatCannotBeSetAsideIsNeverWrittenOver)
{
    test::TempFolder folder;
    const std::string path = folder.file("settings.reg");
    // Every name a copy may take is taken already.
    putFile(path + ".damaged", "copy");
    // With the plain name and the numbers 2 to 100, one hundred names are taken.
    for (int number = 2; number <= 100; ++number)
        putFile(path + ".damaged-" + std::to_string(number), "copy");
    const std::string damaged = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\nbad\n";
    putFile(path, damaged);

    SettingsStore store(path);
    ASSERT_TRUE(store.loadProblem());
    EXPECT_NE(store.loadProblem()->find("\"" + path + "\""), std::string::npos) << *store.loadProblem();
    EXPECT_NE(store.loadProblem()->find("line 3:"), std::string::npos) << *store.loadProblem();
    // The damaged file is still at the settings path, and a write would replace its only copy. So
    // the write fails, and the value is not kept in memory either.
    EXPECT_THROW(store.write(kQuellixKey, "ShowCmd", std::uint32_t{1}), IoError);
    EXPECT_EQ(store.read(kQuellixKey, "ShowCmd"), std::nullopt);
    EXPECT_EQ(fileBytes(path), damaged);
    // The search for a free name ends at 100 and does not go on to a further number.
    EXPECT_FALSE(fileExists(path + ".damaged-101"));
}

TEST(SettingsStore, FileThatCannotBeReadIsLeftAlone)
{
    test::TempFolder folder;
    // A folder where the file should be: it opens, but reading it fails, even for root.
    const std::string path = folder.file("settings.reg");
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    putFile(path + "/inside", "kept");

    SettingsStore store(path);
    ASSERT_TRUE(store.loadProblem());
    EXPECT_NE(store.loadProblem()->find("\"" + path + "\""), std::string::npos) << *store.loadProblem();
    EXPECT_THROW(store.write(kQuellixKey, "ShowCmd", std::uint32_t{1}), IoError);
    EXPECT_EQ(store.read(kQuellixKey, "ShowCmd"), std::nullopt);
    EXPECT_EQ(fileBytes(path + "/inside"), "kept");
    // A file that could not be read is not known to be damaged, so it is not moved aside as the
    // damaged ones are.
    EXPECT_FALSE(fileExists(path + ".damaged"));
}

// A FIFO at the settings file's name would hold up the start until someone wrote to it.
TEST(SettingsStore, AFifoIsToldAtStartAndLeftAlone)
{
    test::TempFolder folder;
    const std::string path = folder.file("settings.reg");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);

    SettingsStore store(path);
    // Compared in full, since the user has to learn the reason and that changes will not be saved.
    EXPECT_EQ(store.loadProblem(),
              "The settings file \"" + path +
                  "\" could not be read (Not a regular file); Quellix "
                  "starts with default settings and leaves the file as it is, so settings changed now "
                  "are not saved.");
    EXPECT_THROW(store.write(kQuellixKey, "ShowCmd", std::uint32_t{1}), IoError);
    struct stat info {};
    // lstat looks at the name itself and does not open it, so the check cannot hang on the FIFO.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(test::fileNamesIn(folder.path()), std::vector<std::string>{"settings.reg"});
}

TEST(SettingsStore, FailedWriteLeavesTheStoreAsItWas)
{
    test::TempFolder folder;
    const std::string blocker = folder.file("blocker");

    // A store whose folder is really a regular file: no one, root included, can write there.
    {
        putFile(blocker, "not a folder");
        SettingsStore store(blocker + "/settings.reg");
        // A path that leads through a plain file counts as "no file yet" on loading; the trouble
        // first shows when something is written.
        EXPECT_FALSE(store.loadProblem());
        EXPECT_THROW(store.write(kQuellixKey, "ShowCmd", std::uint32_t{1}), IoError);
        EXPECT_EQ(store.read(kQuellixKey, "ShowCmd"), std::nullopt);
        EXPECT_EQ(fileBytes(blocker), "not a folder");
        // Frees the name, as the mkdir below would fail with the file still there.
        std::filesystem::remove(blocker);
    }

    // A store that has written once, then loses its folder to a regular file.
    ASSERT_EQ(::mkdir(blocker.c_str(), 0700), 0);
    SettingsStore store(blocker + "/settings.reg");
    store.write(kQuellixKey, "ShowCmd", std::uint32_t{1});
    std::filesystem::remove_all(blocker);
    putFile(blocker, "not a folder");

    // The three failures need different undoing: a changed value goes back to 1, a new one
    // disappears, and a removed one returns.
    EXPECT_THROW(store.write(kQuellixKey, "ShowCmd", std::uint32_t{2}), IoError);
    EXPECT_THROW(store.write(kQuellixKey, "NormPos", "1,2,3,4"s), IoError);
    EXPECT_THROW(store.remove(kQuellixKey, "ShowCmd"), IoError);
    EXPECT_EQ(store.readNumber(kQuellixKey, "ShowCmd"), 1u);
    EXPECT_EQ(store.read(kQuellixKey, "NormPos"), std::nullopt);
}

// Sets an environment variable for one scope, then restores it.
TEST(SettingsStore, DefaultFileFollowsTheConfigFolder)
{
    struct Case {
        const char* xdgConfigHome;
        const char* expected;
    };
    // An empty or relative setting counts as unset and falls back to .config in the home folder; a
    // trailing slash does not double. The paths need not exist, since only the name of the file is
    // worked out.
    const Case cases[] = {
        {"/cfg", "/cfg/Quellix/settings.reg"},
        {"/cfg/", "/cfg/Quellix/settings.reg"},
        {nullptr, "/home/ann/.config/Quellix/settings.reg"},
        {"", "/home/ann/.config/Quellix/settings.reg"},
        {"relative/cfg", "/home/ann/.config/Quellix/settings.reg"},
    };
    const test::ScopedEnvironment home("HOME", "/home/ann");
    for (const auto& c : cases) {
        const test::ScopedEnvironment config("XDG_CONFIG_HOME", c.xdgConfigHome);
        EXPECT_EQ(SettingsStore::defaultFilePath(), c.expected) << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)");
    }
}

} // namespace
} // namespace quellix
