// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/rule_file.h"

#include "platform/io_error.h"
#include "rules/rule_lists.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/file_mode.h"
#include "support/file_size_limit.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"
#include "support/user_nobody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quellix {
namespace {

using test::TempFolder;

// The record layout as the file is defined, spelled out here rather than taken from the code.
constexpr std::size_t kRecord = 257;

std::string record(std::string_view text, unsigned char flag, char fill = '\0')
{
    std::string bytes(kRecord, fill);
    bytes[0] = static_cast<char>(text.size());
    text.copy(bytes.data() + 1, text.size());
    bytes[kRecord - 1] = static_cast<char>(flag);
    return bytes;
}

std::string namesText(const std::string& folder)
{
    std::string text;
    for (const auto& name : test::fileNamesIn(folder))
        text += (text.empty() ? "" : " ") + name;
    return text;
}

// A list whose file is far bigger than the small limits the failure tests set.
RuleList bigList()
{
    RuleList list;
    for (int i = 0; i < 1000; ++i)
        list.push_back({"cheap offer number " + std::to_string(i), i % 2 == 0});
    return list;
}

const RuleList kSmallList{{"win a prize", true}, {"Dear Friend", false}};

// The text of the IoError that `action` throws, or a note that it threw none.
std::string ioErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const IoError& error) {
        return error.what();
    }
    return "no error";
}

// --- The file format ---------------------------------------------------------------------

TEST(RuleFileFormat, EmptyListIsAZeroByteFileAndAZeroByteFileAddsNothing)
{
    const TempFolder folder;
    const std::string path = folder.file("spam_list.dat");
    test::writeFileBytes(path, record("left over", 1)); // the write must replace it
    writeRuleFile({}, path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0U);

    RuleList list{{"kept", false}};
    loadRuleFile(list, path);
    EXPECT_EQ(list, (RuleList{{"kept", false}}));
}

TEST(RuleFileFormat, RecordCountIsTheSizeOver257RoundedDown)
{
    const std::string three = record("first", 1) + record("second", 0) + record("third", 1);
    const RuleList entries{{"first", true}, {"second", false}, {"third", true}};
    struct Case {
        std::size_t size;
        std::size_t count;
    };
    const Case cases[] = {{0, 0}, {256, 0}, {257, 1}, {513, 1}, {514, 2}, {600, 2}, {771, 3}};
    for (const auto& c : cases) {
        const TempFolder folder;
        const std::string path = folder.file("friends.dat");
        // The piece after the last whole record is the start of a real record, so a reader
        // that took a short record would show it.
        test::writeFileBytes(path, three.substr(0, c.size));
        RuleList list;
        loadRuleFile(list, path);
        EXPECT_EQ(list, RuleList(entries.begin(), entries.begin() + static_cast<long>(c.count))) << c.size << " bytes";
    }
}

TEST(RuleFileFormat, ReadsTheFirstLTextBytesAndTheLowestBitOfTheFlag)
{
    struct Case {
        std::string text;
        unsigned char flag;
        bool exact;
    };
    const Case cases[] = {
        {"contains", 0, false},
        {"exact", 1, true},
        {"flag two", 2, false},
        {"flag three", 3, true},
        {"flag 255", 255, true},
        {"flag 254", 254, false},
        {"", 1, true}, // an empty text is an entry like any other
        {std::string(255, 'x'), 0, false},
        {"FREE Money NOW", 0, false}, // typed in upper case by hand: no case change
        {"  spaces kept  ", 1, true},
    };
    std::string file;
    RuleList expected;
    for (const auto& c : cases) {
        // The text bytes past L hold junk that must not show in the entry.
        file += record(c.text, c.flag, 'Z');
        expected.push_back({c.text, c.exact});
    }
    const TempFolder folder;
    test::writeFileBytes(folder.file("not_spam_list.dat"), file);
    RuleList list;
    loadRuleFile(list, folder.file("not_spam_list.dat"));
    EXPECT_EQ(list, expected);
}

TEST(RuleFileFormat, WriterPutsLengthTextAndAFlagOfZeroOrOne)
{
    const TempFolder folder;
    const std::string path = folder.file("spam_list.dat");
    writeRuleFile({{"Win A Prize", true}, {"", false}, {"dear friend", false}}, path);
    const std::string bytes = test::readFileBytes(path);
    ASSERT_EQ(bytes.size(), 3 * kRecord);
    struct Case {
        std::size_t index;
        std::string text;
        char flag;
    };
    const Case cases[] = {{0, "Win A Prize", 1}, {1, "", 0}, {2, "dear friend", 0}};
    for (const auto& c : cases) {
        const std::string_view rec = std::string_view(bytes).substr(c.index * kRecord, kRecord);
        EXPECT_EQ(static_cast<unsigned char>(rec[0]), c.text.size()) << c.index;
        EXPECT_EQ(rec.substr(1, c.text.size()), c.text) << c.index;
        EXPECT_EQ(rec[kRecord - 1], c.flag) << c.index;
    }
}

TEST(RuleFileFormat, LongTextsAreCutTo255BytesWithoutSplittingALetter)
{
    const std::string e = "\xC3\xA9"; // "é" in UTF-8
    std::string twoByteLetters;
    while (twoByteLetters.size() < 300)
        twoByteLetters += e;
    struct Case {
        const char* name;
        std::string text;
        std::size_t kept;
    };
    const Case cases[] = {
        {"300 ASCII letters", std::string(300, 'a'), 255},
        {"exactly 255 letters", std::string(255, 'b'), 255},
        {"256 letters", std::string(256, 'c'), 255},
        {"two-byte letters", twoByteLetters, 254},
        {"letter ending at byte 255", "x" + twoByteLetters, 255},
        // Windows-1252 "é" is one byte and not UTF-8: it is cut at 255 exactly.
        {"Windows-1252 letters", std::string(300, '\xE9'), 255},
    };
    for (const auto& c : cases) {
        const TempFolder folder;
        const std::string path = folder.file("not_friends.dat");
        writeRuleFile({{c.text, true}}, path);
        const std::string bytes = test::readFileBytes(path);
        ASSERT_EQ(bytes.size(), kRecord) << c.name;
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), c.kept) << c.name;
        EXPECT_EQ(bytes.substr(1, c.kept), c.text.substr(0, c.kept)) << c.name;
        EXPECT_EQ(bytes[kRecord - 1], 1) << c.name;
        RuleList list;
        loadRuleFile(list, path);
        EXPECT_EQ(list, (RuleList{{c.text.substr(0, c.kept), true}})) << c.name;
    }
}

TEST(RuleFileFormat, EveryByteValueSurvivesLoadAndSave)
{
    std::string low;
    std::string high;
    for (int value = 0; value < 128; ++value) {
        low += static_cast<char>(value);
        high += static_cast<char>(value + 128);
    }
    // Entries written by an older Windows copy: Windows-1252 bytes that are not UTF-8,
    // among them a lone lead byte at the very end of a full-length text.
    const RuleList entries{
        {low, false},
        {high, true},
        {"caf\xE9 \x80 5 off", true},
        {std::string(254, 'p') + "\xC3", false},
        {"\xC3\xA9t\xE9", false},
    };
    std::string file;
    for (const auto& entry : entries)
        file += record(entry.text, entry.exact ? 1 : 0);

    const TempFolder folder;
    test::writeFileBytes(folder.file("in.dat"), file);
    RuleList loaded;
    loadRuleFile(loaded, folder.file("in.dat"));
    EXPECT_EQ(loaded, entries);

    writeRuleFile(loaded, folder.file("out.dat"));
    EXPECT_TRUE(test::readFileBytes(folder.file("out.dat")) == file) << "written back differently";
}

TEST(RuleFileFormat, DuplicatesLoadAsTwoEntriesAndWriteBackAsTwoRecords)
{
    const TempFolder folder;
    const std::string path = folder.file("friends.dat");
    test::writeFileBytes(path, record("Mom", 1) + record("Mom", 1));
    RuleList list;
    loadRuleFile(list, path);
    EXPECT_EQ(list, (RuleList{{"Mom", true}, {"Mom", true}}));
    writeRuleFile(list, folder.file("again.dat"));
    EXPECT_TRUE(test::readFileBytes(folder.file("again.dat")) == record("Mom", 1) + record("Mom", 1));
}

TEST(RuleFileFormat, WriteReplacesALongerFileWhole)
{
    const TempFolder folder;
    const std::string path = folder.file("spam_list.dat");
    writeRuleFile(bigList(), path);
    writeRuleFile({{"only one", false}}, path);
    EXPECT_TRUE(test::readFileBytes(path) == record("only one", 0));
    EXPECT_EQ(namesText(folder.path()), "spam_list.dat");
}

// A rule file names the user's correspondents and the titles of their mail.
TEST(RuleFileFormat, ANewFileIsTheUsersAloneAndAnExistingOneKeepsItsMode)
{
    const TempFolder folder;
    const std::string fresh = folder.file("friends.dat");
    const std::string shared = folder.file("not_friends.dat");
    test::writeFileBytes(shared, "");
    ASSERT_EQ(::chmod(shared.c_str(), 0644), 0);
    {
        const test::UmaskGuard mask(022);
        writeRuleFile(kSmallList, fresh);
        writeRuleFile(kSmallList, shared);
    }
    EXPECT_EQ(test::modeOf(fresh), 0600u);
    EXPECT_EQ(test::modeOf(shared), 0644u);
}

TEST(RuleFileLoad, AppendsAfterTheEntriesAlreadyInTheList)
{
    const TempFolder folder;
    const std::string path = folder.file("not_spam_list.dat");
    test::writeFileBytes(path, record("newsletter", 0) + record("invoice", 1));
    RuleList list{{"already", true}};
    loadRuleFile(list, path);
    loadRuleFile(list, path);
    EXPECT_EQ(list, (RuleList{{"already", true},
                              {"newsletter", false},
                              {"invoice", true},
                              {"newsletter", false},
                              {"invoice", true}}));
}

TEST(RuleFileLoad, MissingFileLeavesTheListAsItWasAndCreatesNothing)
{
    const TempFolder folder;
    for (const auto access : {ReadAccess::ReadWrite, ReadAccess::ReadOnly}) {
        RuleList list{{"kept", true}};
        loadRuleFile(list, folder.file("spam_list.dat"), access);
        EXPECT_EQ(list, (RuleList{{"kept", true}}));
    }
    EXPECT_EQ(namesText(folder.path()), "");
}

TEST(RuleFileNames, EachListHasItsOwnFile)
{
    struct Case {
        RuleListId id;
        const char* name;
    };
    const Case cases[] = {
        {RuleListId::Spam, "spam_list.dat"},
        {RuleListId::NotSpam, "not_spam_list.dat"},
        {RuleListId::Friends, "friends.dat"},
        {RuleListId::NotFriends, "not_friends.dat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ruleFileName(c.id), c.name);
}

// --- Failures ------------------------------------------------------------------------------

TEST(RuleFileErrors, ANameTakenByAFolderIsAccessDenied)
{
    const TempFolder folder;
    const std::string path = folder.file("spam_list.dat");
    ASSERT_TRUE(std::filesystem::create_directory(path));
    for (const auto access : {ReadAccess::ReadWrite, ReadAccess::ReadOnly}) {
        RuleList list{{"kept", true}};
        EXPECT_EQ(ioErrorOf([&] { loadRuleFile(list, path, access); }), "File access denied");
        EXPECT_EQ(list, (RuleList{{"kept", true}}));
    }
    EXPECT_EQ(ioErrorOf([&] { writeRuleFile(kSmallList, path); }), "File access denied");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(namesText(folder.path()), "spam_list.dat");
}

// A FIFO at a rule file's name would hold up the start until someone wrote to it.
TEST(RuleFileErrors, AFifoIsRefusedAndLeftAlone)
{
    const TempFolder folder;
    const std::string path = folder.file("friends.dat");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    for (const auto access : {ReadAccess::ReadWrite, ReadAccess::ReadOnly}) {
        RuleList list{{"kept", true}};
        EXPECT_EQ(ioErrorOf([&] { loadRuleFile(list, path, access); }), "Not a regular file");
        EXPECT_EQ(list, (RuleList{{"kept", true}}));
    }
    EXPECT_EQ(ioErrorOf([&] { writeRuleFile(kSmallList, path); }), "Not a regular file");
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(namesText(folder.path()), "friends.dat");
}

TEST(RuleFileErrors, WritingIntoAMissingFolderIsFileNotFound)
{
    const TempFolder folder;
    EXPECT_EQ(ioErrorOf([&] { writeRuleFile(kSmallList, folder.file("gone/friends.dat")); }), "File not found");
    EXPECT_EQ(namesText(folder.path()), "");
}

TEST(RuleFileErrors, FileSizeLimitStopsTheWriteAndTheOldFileStaysWhole)
{
    const TempFolder folder;
    const std::string path = folder.file("spam_list.dat");
    writeRuleFile(kSmallList, path);
    const std::string oldBytes = test::readFileBytes(path);

    // The size limit holds for root too; the child takes it on so the test runner does not.
    const std::string report = test::reportFromChild([&] {
        const test::FileSizeLimit limit(4096);
        if (!limit.failure().empty())
            return limit.failure();
        return ioErrorOf([&] { writeRuleFile(bigList(), path); });
    });
    EXPECT_EQ(report, "File too large");
    EXPECT_TRUE(test::readFileBytes(path) == oldBytes);
    EXPECT_EQ(namesText(folder.path()), "spam_list.dat");
}

TEST(RuleFileErrors, DiskFullStopsTheWriteAndTheOldFileStaysWhole)
{
    const TempFolder folder;
    const std::string disk = folder.file("disk");
    ASSERT_TRUE(std::filesystem::create_directory(disk));
    const std::string path = disk + "/not_spam_list.dat";

    // The small disk exists only in the child's mount namespace, so the child checks the
    // file and the folder itself and reports what it found.
    const std::string report = test::reportFromChild([&] {
        if (const std::string why = test::enterOwnMountNamespace(); !why.empty())
            return "skip: " + why;
        if (::mount("quellix-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
            return std::string("skip: mounting a 64k tmpfs: ") + std::strerror(errno);
        const std::string setup = ioErrorOf([&] { writeRuleFile(kSmallList, path); });
        if (setup != "no error")
            return "writing the small list failed: " + setup;
        const std::string oldBytes = test::readFileBytes(path);
        const std::string error = ioErrorOf([&] { writeRuleFile(bigList(), path); });
        const bool whole = test::readFileBytes(path) == oldBytes;
        return error + "; old file " + (whole ? "whole" : "changed") + "; folder holds [" + namesText(disk) + "]";
    });
    if (report.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << report;
    EXPECT_EQ(report, "Disk full; old file whole; folder holds [not_spam_list.dat]");
}

// Gives `path` to the user the unprivileged child runs as (when the tests run as root) and
// sets its mode.
void handToTestUser(const std::string& path, mode_t mode)
{
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), test::kUserNobody, test::kUserNobody), 0) << path;
    }
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// In the calling (child) process: becomes an ordinary user when running as root, since
// root's writes are refused by no permission bits. Returns an empty text on success.
std::string dropRoot()
{
    return ::geteuid() == 0 ? test::becomeUserNobody() : std::string();
}

TEST(RuleFileErrors, AFileOrFolderTheUserMayNotWrite)
{
    const TempFolder folder;
    const std::string file = record("lottery", 1) + record("Boss", 0);
    const RuleList entries{{"lottery", true}, {"Boss", false}};
    // "mine": a folder the user owns holding a read-only file of theirs.
    // "shut": a folder the user may not write holding a file they may write.
    const std::string mine = folder.file("mine");
    const std::string shut = folder.file("shut");
    ASSERT_TRUE(std::filesystem::create_directory(mine));
    ASSERT_TRUE(std::filesystem::create_directory(shut));
    test::writeFileBytes(mine + "/spam_list.dat", file);
    test::writeFileBytes(shut + "/spam_list.dat", file);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    handToTestUser(mine, 0755);
    handToTestUser(mine + "/spam_list.dat", 0444);
    handToTestUser(shut + "/spam_list.dat", 0644);
    // Root's folder is shut to the user as it is; a user's own folder is shut by its mode
    // and opened again at the end so that it can be removed.
    struct Reopen {
        std::string folder;
        ~Reopen() { std::filesystem::permissions(folder, std::filesystem::perms::owner_all); }
    } reopen{shut};
    ASSERT_EQ(::chmod(shut.c_str(), ::geteuid() == 0 ? 0755 : 0555), 0);

    struct Case {
        const char* name;
        std::function<std::string()> run;
        const char* expected;
    };
    const Case cases[] = {
        {"load a read-only file for writing",
         [&] {
             RuleList list{{"kept", false}};
             const std::string error = ioErrorOf([&] {
                 loadRuleFile(list, mine + "/spam_list.dat", ReadAccess::ReadWrite);
             });
             return error + (list == RuleList{{"kept", false}} ? "" : "; list changed");
         },
         "File access denied"},
        {"load a read-only file for reading",
         [&] {
             RuleList list;
             const std::string error = ioErrorOf([&] {
                 loadRuleFile(list, mine + "/spam_list.dat", ReadAccess::ReadOnly);
             });
             return error + (list == entries ? "" : "; wrong entries");
         },
         "no error"},
        {"write a read-only file",
         [&] { return ioErrorOf([&] { writeRuleFile(bigList(), mine + "/spam_list.dat"); }); }, "File access denied"},
        {"write into a folder the user may not write",
         [&] { return ioErrorOf([&] { writeRuleFile(bigList(), shut + "/spam_list.dat"); }); }, "File access denied"},
    };
    for (const auto& c : cases) {
        const std::string report = test::reportFromChild([&] {
            if (const std::string why = dropRoot(); !why.empty())
                return why;
            if (::access(mine.c_str(), X_OK) != 0)
                return "skip: the user cannot reach " + mine;
            return c.run();
        });
        if (report.rfind("skip: ", 0) == 0)
            GTEST_SKIP() << report;
        EXPECT_EQ(report, c.expected) << c.name;
    }
    EXPECT_TRUE(test::readFileBytes(mine + "/spam_list.dat") == file);
    EXPECT_TRUE(test::readFileBytes(shut + "/spam_list.dat") == file);
    EXPECT_EQ(namesText(mine), "spam_list.dat");
    EXPECT_EQ(namesText(shut), "spam_list.dat");
}

} // namespace
} // namespace quellix
