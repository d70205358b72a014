// SPDX-License-Identifier: GPL-3.0-or-later
#include "checking/spam_log.h"

#include "platform/io_error.h"
#include "support/file_bytes.h"
#include "support/file_mode.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"
#include "test_clock.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quellix::checking {
namespace {

// "line FROM" to "line TO", each ending in CR LF.
std::string numberedLines(int from, int to)
{
    std::string text;
    for (int i = from; i <= to; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    return text;
}

std::string numberedLines(int count)
{
    return numberedLines(1, count);
}

ino_t inodeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::size_t countLines(const std::string& text)
{
    std::size_t count = 0;
    // Goes on two bytes further, past the whole break. Only finished lines are counted, so
    // "a\r\nb" counts as one.
    for (std::size_t pos = text.find("\r\n"); pos != std::string::npos; pos = text.find("\r\n", pos + 2))
        ++count;
    return count;
}

const LogEntry kSpam{"Ann Lee", "cheap offer", " Rule: spam_list=cheap partial match", true};
const LogEntry kWanted{"Bob", "minutes", " Rule: Friends_list=Bob perfect match", false};
// The line kSpam must produce: the verdict with the day, then sender, title and rule. The space
// after the bars belongs to the rule text.
const char* const kSpamLine = "Spam[12/15/2026]: Ann Lee->cheap offer ||| Rule: spam_list=cheap partial match";
const char* const kWantedLine = "NoSp[12/15/2026]: Bob->minutes ||| Rule: Friends_list=Bob perfect match";

class SpamLogTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    test::ManualClock clock{test::localTime(2026, 12, 15, 9, 30)};
    // Declared after the folder and the clock because its initialiser uses both.
    SpamLog log{folder.path(), clock.clock()};
};

TEST_F(SpamLogTest, FirstEntryCreatesTheFileWithOneLine)
{
    EXPECT_EQ(log.filePath(), folder.file("log.txt"));
    log.write(kSpam);
    EXPECT_EQ(test::readFileBytes(log.filePath()), std::string(kSpamLine) + "\r\n");
    log.write(kWanted);
    log.write(kSpam); // a repeat is logged again
    EXPECT_EQ(test::readFileBytes(log.filePath()),
              std::string(kSpamLine) + "\r\n" + kWantedLine + "\r\n" + kSpamLine + "\r\n");
}

// The log holds the senders and titles of the user's mail.
TEST_F(SpamLogTest, ANewLogIsTheUsersAloneAndAnExistingOneKeepsItsMode)
{
    {
        // With this mask a file created with the common mode 0666 would end up as 0644, so 0600
        // below shows that the log itself asks for the narrower mode.
        const test::UmaskGuard mask(022);
        log.write(kSpam);
    }
    EXPECT_EQ(test::modeOf(log.filePath()), 0600u);

    // Set to something other than 0600, so that a later write which gave the file its first mode
    // again would be noticed.
    ASSERT_EQ(::chmod(log.filePath().c_str(), 0644), 0);
    log.write(kWanted);
    EXPECT_EQ(test::modeOf(log.filePath()), 0644u);
}

TEST_F(SpamLogTest, ReadsEveryKindOfLineEndAndWritesCrLf)
{
    struct Case {
        const char* before;
        const char* after; // without the appended line
    };
    // A lone CR, a lone LF and a CR LF pair each end one line, so "a\nb\rc\r\nd" becomes four
    // lines. Blank lines stay, and an unfinished last line gets its break before the new entry is
    // added. An empty file holds no line, while a single "\n" holds one empty line. Bytes above
    // 0x7F come through unchanged, whatever their encoding.
    const Case cases[] = {
        {"", ""},
        {"last line without break", "last line without break\r\n"},
        {"a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
        {"a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n"},
        {"\n", "\r\n"},
        {"caf\xE9 \xC3\xA9\r\n", "caf\xE9 \xC3\xA9\r\n"},
    };
    for (const auto& c : cases) {
        test::writeFileBytes(log.filePath(), c.before);
        log.write(kWanted);
        EXPECT_EQ(test::readFileBytes(log.filePath()), std::string(c.after) + kWantedLine + "\r\n")
            << "log before: " << c.before;
    }
}

TEST_F(SpamLogTest, CapDropsOneOldLinePerEntry)
{
    struct Case {
        int linesBefore;
        std::size_t linesAfter;
        const char* firstLineAfter;
    };
    // With 2999 lines there is room for one more. From 3000 on, each entry pushes out the oldest
    // line, so the count stays where it was: 5000 lines remain 5000 and are not cut to 3000.
    const Case cases[] = {
        {2999, 3000, "line 1\r\n"},
        {3000, 3000, "line 2\r\n"},
        {5000, 5000, "line 2\r\n"}, // a long log shrinks by no more than one line per entry
    };
    for (const auto& c : cases) {
        test::writeFileBytes(log.filePath(), numberedLines(c.linesBefore));
        log.write(kSpam);
        const std::string after = test::readFileBytes(log.filePath());
        EXPECT_EQ(countLines(after), c.linesAfter) << c.linesBefore;
        EXPECT_EQ(after.substr(0, after.find("\r\n") + 2), c.firstLineAfter) << c.linesBefore;
        EXPECT_TRUE(after.ends_with(std::string(kSpamLine) + "\r\n"));
    }
}

// Under its cap the pass's lines are added to the file where it is, one flush of the file
// alone; at the cap, or where the file's lines do not all end in CR LF yet, the file is
// replaced. Either way it holds what the replace has always given.
TEST_F(SpamLogTest, UnderItsCapTheLogIsAddedToInPlaceWithTheBytesOfAReplace)
{
    struct Case {
        const char* name;
        std::optional<std::string> before; // nullopt: no log yet
        std::size_t entries;               // kSpam, kWanted, kSpam, ... in turn
        std::string oldLinesKept;
        bool inPlace;
    };
    const Case cases[] = {
        {"no log yet", std::nullopt, 2, "", false},
        {"an empty log", "", 1, "", true},
        {"2,999 lines and one more", numberedLines(2999), 1, numberedLines(2999), true},
        {"2,999 lines and five more, across the cap", numberedLines(2999), 5, numberedLines(5, 2999), false},
        {"at the cap", numberedLines(3000), 1, numberedLines(2, 3000), false},
        {"a last line without its break", numberedLines(9) + "line 10", 2, numberedLines(10), false},
        {"a last line ending in CR alone", numberedLines(9) + "line 10\r", 2, numberedLines(10), false},
        {"lines ending in LF alone", "line 1\nline 2\n", 1, numberedLines(2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(log.filePath().c_str());
        if (c.before)
            test::writeFileBytes(log.filePath(), *c.before);
        const ino_t before = inodeOf(log.filePath());

        std::vector<LogEntry> entries;
        std::string newLines;
        for (std::size_t i = 0; i < c.entries; ++i) {
            entries.push_back(i % 2 == 0 ? kSpam : kWanted);
            newLines += std::string(i % 2 == 0 ? kSpamLine : kWantedLine) + "\r\n";
        }
        log.writeAll(entries);

        EXPECT_TRUE(test::readFileBytes(log.filePath()) == c.oldLinesKept + newLines);
        EXPECT_EQ(inodeOf(log.filePath()) == before, c.inPlace);
        EXPECT_EQ(test::fileNamesIn(folder.path()), std::vector<std::string>{"log.txt"});
    }
}

// A pass killed while its lines go into the log (here by the file size limit, whose signal
// ends the process partway through the write, as a kill does) leaves the log as it was: its
// readers never take the lines of the cut write for lines of the log, and the next write
// takes them out of the file before it adds its own.
TEST_F(SpamLogTest, LinesOfAnAppendCutOffByAKillNeverCountAsLines)
{
    const std::string before = numberedLines(10);
    const std::string tail = std::string(kSpamLine) + "\r\n" + kWantedLine + "\r\n";
    const std::size_t firstLine = std::string(kSpamLine).size();
    struct Cut {
        const char* name;
        std::size_t bytes; // of the tail written before the kill
    };
    const Cut cuts[] = {
        {"while the record of where it starts is made, before any byte", 0},
        {"after one byte", 1},
        {"inside a line", 12},
        {"between CR and LF", firstLine + 1},
        {"after a whole line", firstLine + 2},
        {"before the last byte", tail.size() - 1},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        test::writeFileBytes(log.filePath(), before);
        ASSERT_TRUE(test::endsByTheFileSizeLimit(before.size() + cut.bytes, [&] {
            log.writeAll(std::vector<LogEntry>{kSpam, kWanted});
        }));
        // The kill really cut the write there.
        ASSERT_TRUE(test::readFileBytes(log.filePath()) == before + tail.substr(0, cut.bytes));

        EXPECT_TRUE(log.read() == before);
        log.write(kWanted);
        EXPECT_TRUE(test::readFileBytes(log.filePath()) == before + kWantedLine + "\r\n");
        EXPECT_EQ(test::fileNamesIn(folder.path()), std::vector<std::string>{"log.txt"});
    }
}

TEST_F(SpamLogTest, LineBreaksInPageTextNeverSplitADecision)
{
    // A full log: every decision must still drop exactly one old line, and the newest line
    // must be the whole decision.
    test::writeFileBytes(log.filePath(), numberedLines(3000));
    // Each CR or LF byte becomes one space, so the pair in "Ann\r\nLee" leaves two spaces and the
    // final LF leaves one before the arrow.
    const LogEntry broken{"Ann\r\nLee\n", "cheap\roffer\n\nnow", " Rule: spam_list=cheap partial match", true};

    log.write(broken);

    const std::string after = test::readFileBytes(log.filePath());
    // A break that got through would add a line, or drop a second old one to make room for it.
    EXPECT_EQ(countLines(after), 3000U);
    EXPECT_TRUE(after.starts_with("line 2\r\n"));
    EXPECT_TRUE(after.ends_with("\r\nSpam[12/15/2026]: Ann  Lee ->cheap offer  now ||| Rule: spam_list=cheap "
                                "partial match\r\n"));
}

TEST_F(SpamLogTest, WritingAPassAtOnceEqualsWritingEachEntry)
{
    std::vector<LogEntry> pass;
    for (int i = 0; i < 500; ++i) {
        LogEntry entry = i % 3 ? kSpam : kWanted;
        // The number makes each line of the pass different, so entries swapped, lost or written
        // twice would show.
        entry.title += " #" + std::to_string(i);
        pass.push_back(entry);
    }
    // The sizes put the limit in different places for the 500 entries: never reached from 0,
    // crossed after 200 entries from 2800, met at once from 3000, and already exceeded from 4000.
    for (const int linesBefore : {0, 2800, 3000, 4000}) {
        test::writeFileBytes(log.filePath(), numberedLines(linesBefore));
        for (const auto& entry : pass)
            log.write(entry);
        const std::string oneByOne = test::readFileBytes(log.filePath());

        // Both ways must start from the same old log, so the result of the first is overwritten
        // here.
        test::writeFileBytes(log.filePath(), numberedLines(linesBefore));
        log.writeAll(pass);
        EXPECT_EQ(test::readFileBytes(log.filePath()), oneByOne) << linesBefore;
    }
}

TEST_F(SpamLogTest, EachLineIsDatedWhenItIsWritten)
{
    std::vector<LogEntry> pass{kSpam, kSpam};
    int calls = 0;
    SpamLog crossing(folder.path(), [&calls] {
        return ++calls == 1 ? test::localTime(2026, 12, 31, 23, 59) : test::localTime(2027, 1, 1, 0, 0);
    });
    crossing.writeAll(pass);
    const std::string text = test::readFileBytes(crossing.filePath());
    EXPECT_NE(text.find("Spam[12/31/2026]"), std::string::npos);
    EXPECT_NE(text.find("Spam[01/01/2027]"), std::string::npos);
}

TEST_F(SpamLogTest, AFailedWriteReportsAndKeepsTheOldLog)
{
    SpamLog nowhere(folder.file("missing/"), clock.clock());
    try {
        nowhere.write(kSpam);
        // Reached only when write() returns; without it, a write that reported no error would pass
        // the test.
        FAIL() << "no error for a missing folder";
    } catch (const IoError& error) {
        EXPECT_STREQ(error.what(), "File not found");
    }

    // No log has been written here yet, so the name is free and mkdir can take it.
    ASSERT_EQ(::mkdir(log.filePath().c_str(), 0700), 0); // the log's name taken by a folder
    try {
        log.write(kSpam);
        FAIL() << "no error for a log that is a folder";
    } catch (const IoError& error) {
        // A folder at the log's name is reported in other words than a missing folder, so the two
        // causes can be told apart.
        EXPECT_STREQ(error.what(), "File access denied");
    }
}

// A FIFO at the log's name would hold up the check until someone wrote to it.
TEST_F(SpamLogTest, AFifoIsRefusedAndLeftAlone)
{
    ASSERT_EQ(::mkfifo(log.filePath().c_str(), 0600), 0);
    try {
        log.write(kSpam);
        FAIL() << "no error for a log that is a FIFO";
    } catch (const IoError& error) {
        EXPECT_STREQ(error.what(), "Not a regular file");
    }
    // The word struct is needed because stat is also the name of a function.
    struct stat info {};
    // lstat looks at the name itself and does not follow a link, so a link put in the FIFO's place
    // would not pass.
    ASSERT_EQ(::lstat(log.filePath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // The FIFO is the only name in the folder, so the refused write has left no other file behind.
    EXPECT_EQ(test::fileNamesIn(folder.path()), std::vector<std::string>{"log.txt"});
}

} // namespace
} // namespace quellix::checking
