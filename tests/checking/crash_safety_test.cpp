// SPDX-License-Identifier: GPL-3.0-or-later
// A writer killed hard (SIGKILL) at random moments while it rewrites a rule file, the log and
// the settings file: afterwards each file must hold, byte for byte, either the content it had
// before the write that was cut or the content that write was making, never a mix, a piece or
// nothing. And one killed while it adds lines to a log under its cap: the log then reads as
// it was before the write that was cut or with all of that write's lines, never a piece of
// one, and the next write leaves no piece in the file either.
#include "checking/spam_log.h"
#include "platform/settings_store.h"
#include "rules/rule_file.h"
#include "rules/rule_lists.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "test_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <iostream>
#include <new>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quellix {
namespace {

using namespace std::chrono_literals;
using test::TempFolder;

// Each file takes turns among this many contents, so that a file holding a content two turns
// old (a write lost, or an older one coming back) is told apart from the old and the new.
constexpr std::size_t kContents = 3;
constexpr int kKills = 300;
// One kill in this many comes at once, before the writer has had any time at all.
constexpr int kImmediateKillEvery = 8;
constexpr std::uint32_t kSeed = 20260715;

// One file the writer keeps rewriting, through the program's own writer for it.
struct RewrittenFile {
    std::string name;
    // The file's whole bytes after each of the writes, in turn.
    std::vector<std::string> contents;
    // Writes content number `which` into `folder` (ending in '/').
    std::function<void(const std::string& folder, std::size_t which)> write;
};

// Rule lists of different lengths whose texts say which list they belong to, so that records
// of two lists mixed in one file cannot pass for either.
RuleList ruleList(std::size_t which)
{
    RuleList list;
    const std::size_t entries = 150 + 120 * which;
    for (std::size_t i = 0; i < entries; ++i)
        list.push_back({"list " + std::to_string(which) + " entry " + std::to_string(i), (i + which) % 2 == 0});
    return list;
}

// Enough entries to fill the log to its cap, so each batch replaces every line the log had.
std::vector<checking::LogEntry> logBatch(std::size_t which)
{
    std::vector<checking::LogEntry> batch;
    for (std::size_t i = 0; i < checking::kLogLineCap; ++i)
        batch.push_back({"sender " + std::to_string(i) + std::string(which * 10, 's'), "title " + std::to_string(which),
                         " Rule: spam_list=batch " + std::to_string(which), i % 3 != 0});
    return batch;
}

std::vector<std::pair<std::string, SettingsValue>> settingsValues(std::size_t which)
{
    std::vector<std::pair<std::string, SettingsValue>> values;
    values.emplace_back("Blob", SettingsBytes(4000 + 3000 * which, static_cast<std::uint8_t>(which)));
    values.emplace_back("Name", "settings " + std::to_string(which));
    values.emplace_back("Count", static_cast<std::uint32_t>(which));
    return values;
}

std::vector<RewrittenFile> rewrittenFiles()
{
    const test::ManualClock clock(test::localTime(2026, 7, 15));
    std::vector<RewrittenFile> files;
    files.push_back({std::string(ruleFileName(RuleListId::Spam)), {}, [](const std::string& folder, std::size_t which) {
                         writeRuleFile(ruleList(which), folder + std::string(ruleFileName(RuleListId::Spam)));
                     }});
    files.push_back({std::string(checking::kLogFileName), {}, [clock](const std::string& folder, std::size_t which) {
                         checking::SpamLog(folder, clock.clock()).writeAll(logBatch(which));
                     }});
    // The store is opened afresh for each write, so every write also reads back what the
    // write before it left.
    files.push_back({"settings.reg", {}, [](const std::string& folder, std::size_t which) {
                         SettingsStore(folder + "settings.reg").write("Software\\Quellix", settingsValues(which));
                     }});
    // What each write leaves, taken from a quiet run of the same writer into a folder of its own.
    for (RewrittenFile& file : files) {
        for (std::size_t which = 0; which < kContents; ++which) {
            const TempFolder quiet;
            file.write(quiet.path(), which);
            file.contents.push_back(test::readFileBytes(quiet.file(file.name)));
        }
    }
    return files;
}

// How many writes of each file the writer finished; shared with the parent across the fork.
struct WriterProgress {
    std::array<std::atomic<std::uint64_t>, 3> finished;
};

class SharedProgress {
public:
    SharedProgress()
        : memory_(::mmap(nullptr, sizeof(WriterProgress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))
    {
        if (memory_ == MAP_FAILED)
            throw std::system_error(errno, std::generic_category(), "mmap");
        progress_ = new (memory_) WriterProgress{};
    }
    SharedProgress(const SharedProgress&) = delete;
    SharedProgress& operator=(const SharedProgress&) = delete;
    ~SharedProgress() { ::munmap(memory_, sizeof(WriterProgress)); }

    WriterProgress& operator*() const { return *progress_; }

private:
    void* memory_;
    WriterProgress* progress_;
};

// Starts a writer that rewrites every file in turn, beginning with file `first`, each time
// with its next content, until it is killed. `current` says which content each file holds now.
pid_t startWriter(const std::vector<RewrittenFile>& files, const std::vector<std::size_t>& current, std::size_t first,
                  const std::string& folder, WriterProgress& progress)
{
    for (std::size_t f = 0; f < files.size(); ++f)
        progress.finished[f] = 0;
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    try {
        for (std::uint64_t step = 1;; ++step) {
            for (std::size_t turn = 0; turn < files.size(); ++turn) {
                const std::size_t f = (first + turn) % files.size();
                files[f].write(folder, (current[f] + step) % kContents);
                progress.finished[f] = step;
            }
        }
    } catch (...) {
        ::_exit(2);
    }
}

// The temporary files a write makes beside `name` (".name.XXXXXX") that are still there.
std::size_t temporaryFilesOf(const std::string& folder, const std::string& name)
{
    const std::string prefix = "." + name + ".";
    const auto names = test::fileNamesIn(folder);
    return static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [&](const std::string& n) {
        return n.size() == prefix.size() + 6 && n.rfind(prefix, 0) == 0;
    }));
}

TEST(CrashSafety, AKilledWriterLeavesEveryFileWithItsOldOrItsNewContentWhole)
{
    const std::vector<RewrittenFile> files = rewrittenFiles();
    for (const RewrittenFile& file : files) {
        for (std::size_t a = 0; a < kContents; ++a) {
            ASSERT_FALSE(file.contents[a].empty()) << file.name;
            for (std::size_t b = a + 1; b < kContents; ++b)
                ASSERT_NE(file.contents[a].size(), file.contents[b].size()) << file.name;
        }
    }

    const SharedProgress progress;
    ASSERT_EQ(files.size(), (*progress).finished.size());

    const TempFolder folder;
    // The kills are spread over the writer's first two rounds, in each of which it rewrites
    // every file once, however fast this machine writes: a round is timed here first (the
    // quickest of three, so that one slow moment does not stretch the whole run). The flush
    // to the disk makes up most of a write, so the files' sizes matter little to the time.
    auto round = std::chrono::microseconds::max();
    for (int timing = 0; timing < 3; ++timing) {
        const auto roundStart = std::chrono::steady_clock::now();
        for (const RewrittenFile& file : files)
            file.write(folder.path(), 0);
        round = std::min(round, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                                      roundStart));
    }
    // Which content each file holds: the timed rounds left the first in every one.
    std::vector<std::size_t> current(files.size(), 0);
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<std::int64_t> delay(0, 2 * round.count());

    struct FileTally {
        std::size_t keptOld = 0; // the kill came before the new content took the name
        std::size_t tookNew = 0; // the new content had its name, the writer had not returned
        std::size_t temporaryLeft = 0;
        std::size_t killsLeavingOne = 0; // kills that left one more: the write was cut
    };
    std::vector<FileTally> tally(files.size());
    int killsBeforeAnyWrite = 0;
    int killsAfterAWrite = 0;
    std::uint64_t writesFinished = 0;
    const auto testStart = std::chrono::steady_clock::now();

    for (int kill = 0; kill < kKills; ++kill) {
        // Each file in turn is the one the writer starts with, so that every file is often
        // cut in its first write.
        const std::size_t first = static_cast<std::size_t>(kill) % files.size();
        const pid_t writer = startWriter(files, current, first, folder.path(), *progress);
        ASSERT_GT(writer, 0) << "fork failed";
        if (kill % kImmediateKillEvery != 0)
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(writer, SIGKILL);
        int status = 0;
        while (::waitpid(writer, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "kill " << kill << ": the writer ended by itself (status " << status << ")";

        std::uint64_t finishedNow = 0;
        for (std::size_t f = 0; f < files.size(); ++f) {
            const RewrittenFile& file = files[f];
            const std::uint64_t finished = (*progress).finished[f];
            finishedNow += finished;
            const std::size_t before = (current[f] + finished) % kContents;
            const std::size_t after = (before + 1) % kContents;
            const std::string bytes = test::readFileBytes(folder.file(file.name));
            if (bytes == file.contents[before]) {
                ++tally[f].keptOld;
                current[f] = before;
            } else if (bytes == file.contents[after]) {
                ++tally[f].tookNew;
                current[f] = after;
            } else {
                FAIL() << "kill " << kill << ": " << file.name << " holds " << bytes.size() << " bytes, neither the "
                       << file.contents[before].size() << " it had nor the " << file.contents[after].size()
                       << " being written (" << finished << " writes finished)";
            }
            const std::size_t temporary = temporaryFilesOf(folder.path(), file.name);
            if (temporary > tally[f].temporaryLeft)
                ++tally[f].killsLeavingOne;
            tally[f].temporaryLeft = temporary;
        }
        writesFinished += finishedNow;
        ++(finishedNow == 0 ? killsBeforeAnyWrite : killsAfterAWrite);
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - testStart;

    // Figures for the reliability notes; none of them is a pass condition but the last.
    std::size_t cutMidWrite = 0;
    std::cout << kKills << " kills in " << seconds.count() << " s (seed " << kSeed << ", delays 0 to "
              << 2 * round.count() << " us); " << killsBeforeAnyWrite << " before the writer finished any write, "
              << killsAfterAWrite << " after; " << writesFinished << " writes finished in all\n";
    for (std::size_t f = 0; f < files.size(); ++f) {
        cutMidWrite += tally[f].killsLeavingOne;
        std::cout << files[f].name << " (" << files[f].contents[0].size() << "/" << files[f].contents[1].size() << "/"
                  << files[f].contents[2].size() << " bytes): old content " << tally[f].keptOld << ", new content "
                  << tally[f].tookNew << ", kills cut mid-write " << tally[f].killsLeavingOne
                  << ", temporary files still there " << tally[f].temporaryLeft << "\n";
    }
    // Without kills that cut a write, the checks above would prove nothing.
    EXPECT_GT(cutMidWrite, 0U);
}

// The lines a pass adds to a log of 1,000 lines: 100 at a time, up to 15 times, all under
// the cap.
constexpr std::size_t kAppendedLines = 100;
constexpr std::uint64_t kAppendsPerWriter = 15;
constexpr int kAppendKills = 200;

std::vector<checking::LogEntry> appendedBatch()
{
    std::vector<checking::LogEntry> batch;
    for (std::size_t i = 0; i < kAppendedLines; ++i)
        batch.push_back({"sender " + std::to_string(i), "a title long enough to cross a page now and then",
                         " Rule: spam_list=appended", i % 2 == 0});
    return batch;
}

TEST(CrashSafety, AKilledAppendLeavesTheLogAsItWasOrWithAllItsLines)
{
    const test::ManualClock clock(test::localTime(2026, 7, 15));
    const std::vector<checking::LogEntry> batch = appendedBatch();
    std::string base;
    for (int i = 0; i < 1000; ++i)
        base += "Spam[07/14/2026]: an earlier sender " + std::to_string(i) + "->an earlier title ||| Rule: old\r\n";
    const checking::LogEntry next{"the next", "write", " Rule: spam_list=next", true};

    // What one append and the next write add, from a quiet run; and how long one append takes.
    const TempFolder quiet;
    const checking::SpamLog quietLog(quiet.path(), clock.clock());
    test::writeFileBytes(quietLog.filePath(), base);
    const auto appendStart = std::chrono::steady_clock::now();
    quietLog.writeAll(batch);
    const auto append = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                              appendStart);
    const std::string batchLines = test::readFileBytes(quietLog.filePath()).substr(base.size());
    quietLog.write(next);
    const std::string nextLine = test::readFileBytes(quietLog.filePath()).substr(base.size() + batchLines.size());

    const SharedProgress progress;
    const TempFolder folder;
    const checking::SpamLog log(folder.path(), clock.clock());
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<std::int64_t> delay(0, static_cast<std::int64_t>(kAppendsPerWriter) * append.count());
    int cutMidAppend = 0; // kills that left bytes of an append in the file that the log does not count
    for (int kill = 0; kill < kAppendKills; ++kill) {
        test::writeFileBytes(log.filePath(), base);
        (*progress).finished[0] = 0;
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0) << "fork failed";
        if (writer == 0) {
            try {
                for (std::uint64_t step = 1; step <= kAppendsPerWriter; ++step) {
                    log.writeAll(batch);
                    (*progress).finished[0] = step;
                }
            } catch (...) {
                ::_exit(2);
            }
            ::pause();
            ::_exit(0);
        }
        if (kill % kImmediateKillEvery != 0)
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(writer, SIGKILL);
        int status = 0;
        while (::waitpid(writer, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "kill " << kill << ": status " << status;

        const std::uint64_t finished = (*progress).finished[0];
        const std::string read = log.read();
        std::string expected = base;
        for (std::uint64_t i = 0; i < finished; ++i)
            expected += batchLines;
        // The write under way when the kill came either counts whole or not at all.
        if (read.size() > expected.size())
            expected += batchLines;
        ASSERT_TRUE(read == expected) << "kill " << kill << ": the log reads as " << read.size() << " bytes, not the "
                                      << expected.size() << " of " << finished << " whole writes or one more";
        if (test::readFileBytes(log.filePath()).size() > read.size())
            ++cutMidAppend;

        log.write(next);
        ASSERT_TRUE(test::readFileBytes(log.filePath()) == read + nextLine) << "kill " << kill;
        ASSERT_EQ(test::fileNamesIn(folder.path()), std::vector<std::string>{"log.txt"}) << "kill " << kill;
    }
    std::cout << kAppendKills << " kills over appends of " << batchLines.size() << " bytes (one takes "
              << append.count() << " us): " << cutMidAppend << " cut an append partway\n";
    // Without kills that cut an append, the checks above would prove nothing.
    EXPECT_GT(cutMidAppend, 0);
}

} // namespace
} // namespace quellix
