// SPDX-License-Identifier: GPL-3.0-or-later
// The soak run: the real main window with the real browser engine runs its loop against the
// demo mailbox, whose mail never stops coming, for hundreds of passes. Afterwards no spam is
// left, no wanted message is lost, the log and the day's count name every deleted message
// once, and no box was shown. The memory of the program and of the engine's processes is
// printed as the run goes (QUELLIX_SOAK_PASSES=N makes a longer run of it).
#include "checking/classification.h"
#include "checking/day_counters.h"
#include "checking/spam_log.h"
#include "demo/demo_server.h"
#include "support/file_bytes.h"
#include "support/process_memory.h"
#include "text/ascii_case.h"
#include "ui/demo_check_run.h"
#include "ui/harvest_pane_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quellix::ui {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using test::idsOf;
using test::runUntil;

// One minute of the loop: the press of check-mail comes this often, or as soon as the page
// before it has loaded.
constexpr int kMillisecondsPerMinute = 50;
constexpr std::size_t kDefaultPasses = 200;
// The memory is first read once the run is warm, then every so many passes, then at the end.
constexpr std::size_t kWarmPasses = 20;
constexpr std::size_t kSampleEvery = 50;
// A pass that takes longer than this is a hang.
constexpr auto kPassBound = 30s;

// How many passes to run: QUELLIX_SOAK_PASSES when it holds a positive number.
std::size_t passesToRun()
{
    const char* text = std::getenv("QUELLIX_SOAK_PASSES");
    if (text == nullptr)
        return kDefaultPasses;
    const std::string_view view(text);
    std::size_t passes = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), passes);
    return error == std::errc() && end == view.data() + view.size() && passes > 0 ? passes : kDefaultPasses;
}

struct MemorySample {
    std::size_t passes = 0;
    std::size_t inboxSize = 0;
    test::ProcessMemory program;
    std::uint64_t engineKb = 0; // VmRSS of all the engine's processes together
    std::uint64_t enginePssKb = 0;
    // Each engine process: "<role>" for one this process started, "<role>/<pid>" for one
    // forked by another engine process (the renderers), with its VmRSS.
    std::vector<std::pair<std::string, std::uint64_t>> engineKbByProcess;
};

MemorySample sampleMemory(std::size_t passes, std::size_t inboxSize)
{
    MemorySample sample;
    sample.passes = passes;
    sample.inboxSize = inboxSize;
    sample.program = test::processMemory(::getpid()).value_or(test::ProcessMemory{});
    for (const test::ProcessMemory& process : test::descendantsOf(::getpid())) {
        if (process.program != "QtWebEngineProcess")
            continue;
        sample.engineKb += process.residentKb;
        sample.enginePssKb += process.proportionalKb;
        std::string name = process.role.empty() ? "engine" : process.role;
        if (process.parent != ::getpid())
            name += "/" + std::to_string(process.pid);
        sample.engineKbByProcess.emplace_back(std::move(name), process.residentKb);
    }
    std::sort(sample.engineKbByProcess.begin(), sample.engineKbByProcess.end());
    return sample;
}

double megabytes(std::uint64_t kilobytes)
{
    return static_cast<double>(kilobytes) / 1024.0;
}

void printMemoryHeading()
{
    std::cout << "soak memory, MB: VmRSS (Pss); engine: every QtWebEngineProcess below this process\n"
              << "passes  inbox  program          engine             engine processes\n";
}

// One line of figures, printed as soon as it is read, so a long run shows how it goes.
void printMemory(const MemorySample& sample)
{
    std::cout << std::setw(6) << sample.passes << std::setw(7) << sample.inboxSize << std::fixed << std::setprecision(1)
              << std::setw(9) << megabytes(sample.program.residentKb) << " (" << std::setw(6)
              << megabytes(sample.program.proportionalKb) << ")" << std::setw(9) << megabytes(sample.engineKb) << " ("
              << std::setw(6) << megabytes(sample.enginePssKb) << ") ";
    for (const auto& [name, kilobytes] : sample.engineKbByProcess)
        std::cout << ' ' << name << ' ' << megabytes(kilobytes);
    std::cout << std::endl;
}

// "sender->title" of a log line, as the log writes a message; empty for a line of another shape.
std::string messageOfLogLine(std::string_view line)
{
    const std::size_t start = line.find("]: ");
    const std::size_t end = line.rfind(" |||");
    if (start == std::string_view::npos || end == std::string_view::npos || end < start)
        return {};
    return std::string(line.substr(start + 3, end - start - 3));
}

TEST(CheckSoak, TheLoopKeepsDeletingArrivingSpamAndNeverTouchesWantedMail)
{
    const std::size_t passes = passesToRun();
    test::DemoCheckRun run(kMillisecondsPerMinute);
    MainWindow& window = run.window();
    demo::DemoServer server(demo::Mailbox::seeded(demo::Arrivals::Endless));
    ASSERT_TRUE(server.listen(0)) << server.errorString().toStdString();
    ASSERT_TRUE(run.openInbox(server));

    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.startLoop(1));

    // A pass is one press of check-mail as the server saw it, with the checks of the loads it
    // brings.
    printMemoryHeading();
    std::size_t nextSample = kWarmPasses;
    std::size_t done = 0;
    while (done < passes && run.boxes().empty()) {
        const std::size_t before = done;
        std::size_t inboxSize = 0;
        ASSERT_TRUE(runUntil(
            [&] {
                const demo::Mailbox now = server.mailbox();
                done = now.checkCount();
                inboxSize = now.messages().size();
                return done > before;
            },
            kPassBound))
            << "the loop stalled after " << before << " passes";
        if (done >= nextSample) {
            printMemory(sampleMemory(done, inboxSize));
            nextSample = (done / kSampleEvery + 1) * kSampleEvery;
        }
    }
    ASSERT_THAT(run.boxes(), IsEmpty()) << "after " << done << " passes";

    // A moment between two passes: every press the server saw has been answered by a check
    // and its deletion, and the page has loaded. The loop keeps running; what it does next
    // happens after the copy of the mailbox taken here, and the window changes only when the
    // test lets events run again.
    demo::Mailbox settled = server.mailbox();
    ASSERT_TRUE(runUntil(
        [&] {
            settled = server.mailbox();
            return !window.browser().isBusy() && idsOf(settled, demo::MailKind::Spam).empty();
        },
        kPassBound))
        << "spam left: " << idsOf(settled, demo::MailKind::Spam).size();
    const auto elapsed = std::chrono::steady_clock::now() - started;
    const std::string log = run.logText();
    const std::string dayCount = window.statusText(StatusPanel::DayCount).toStdString();
    const std::uint64_t countedToday = checking::DayCounters(run.settings(), run.clock()).today();
    const std::vector<std::string> titlesShown = window.titlesPane().captions();
    const std::vector<std::string> sendersShown = window.sendersPane().captions();
    printMemory(sampleMemory(settled.checkCount(), settled.messages().size()));
    run.stopLoop();

    // Everything the server delivered up to then: the same mailbox with the same presses.
    demo::Mailbox delivered = demo::Mailbox::seeded(demo::Arrivals::Endless);
    while (delivered.checkCount() < settled.checkCount())
        delivered.checkMail();
    const std::vector<int> deletedIds = idsOf(delivered, demo::MailKind::Spam);
    std::set<std::string> deletedMessages;
    for (const demo::Message& message : delivered.messages())
        if (message.mail.kind == demo::MailKind::Spam)
            deletedMessages.insert(message.mail.sender + "->" + text::lowerAscii(message.mail.title));

    EXPECT_GE(settled.checkCount(), passes);
    EXPECT_THAT(idsOf(settled, demo::MailKind::Wanted), ElementsAreArray(idsOf(delivered, demo::MailKind::Wanted)))
        << "every wanted message is kept, in its place";

    // One log line per deleted message, unless the oldest lines have made room for newer
    // ones; the day's count holds every one.
    const std::vector<std::string> lines = test::crlfLines(log);
    std::set<std::string> spamLogged;
    for (const std::string& line : lines) {
        if (!line.starts_with("Spam["))
            continue;
        const std::string message = messageOfLogLine(line);
        EXPECT_TRUE(deletedMessages.contains(message)) << line;
        EXPECT_TRUE(spamLogged.insert(message).second) << "logged twice: " << line;
    }
    if (lines.size() < checking::kLogLineCap)
        EXPECT_EQ(spamLogged.size(), deletedIds.size());
    else
        EXPECT_EQ(lines.size(), checking::kLogLineCap) << "the log keeps to its length";
    EXPECT_EQ(countedToday, deletedIds.size());
    EXPECT_EQ(dayCount, "Current day: " + std::to_string(deletedIds.size()));

    // The panes hold the messages no rule knows, of the inbox as it is, and nothing more.
    std::vector<std::string> unknownTitles;
    std::vector<std::string> unknownSenders;
    for (const demo::Message& message : settled.messages()) {
        const std::string title = text::lowerAscii(message.mail.title);
        if (!checking::matchesAnyRule(run.rules(), title, message.mail.sender)) {
            unknownTitles.push_back(title);
            unknownSenders.push_back(message.mail.sender);
        }
    }
    EXPECT_EQ(titlesShown, unknownTitles);
    EXPECT_EQ(sendersShown, unknownSenders);
    EXPECT_THAT(run.boxes(), IsEmpty());

    std::cout << "soak: " << settled.checkCount() << " passes in "
              << std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() << " s, " << deletedIds.size()
              << " spam deleted, " << settled.messages().size() << " wanted kept, " << lines.size() << " log lines\n";
}

// The memory figures above come from every process below the test's own: its children and
// theirs, found by their parents in /proc even when a name holds blanks and parentheses.
TEST(ProcessMemory, FindsEveryProcessBelowThisOneWithItsMemory)
{
    // A child with an awkward name and a child of that child, which tells its id through the
    // pipe once it runs.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::prctl(PR_SET_NAME, "odd) name (x");
        if (::fork() == 0) {
            const pid_t self = ::getpid();
            [[maybe_unused]] const auto written = ::write(ready[1], &self, sizeof self);
        }
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    pid_t grandchild = 0;
    const auto got = ::read(ready[0], &grandchild, sizeof grandchild);
    ::close(ready[0]);

    std::vector<std::pair<pid_t, pid_t>> found; // each process with its parent
    for (const test::ProcessMemory& process : test::descendantsOf(::getpid())) {
        found.emplace_back(process.pid, process.parent);
        EXPECT_GT(process.residentKb, 0u) << process.pid;
    }
    const auto self = test::processMemory(::getpid());
    if (got == sizeof grandchild)
        ::kill(grandchild, SIGKILL);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    ASSERT_EQ(got, static_cast<ssize_t>(sizeof grandchild));
    EXPECT_THAT(found, ::testing::Contains(std::pair(child, ::getpid())));
    EXPECT_THAT(found, ::testing::Contains(std::pair(grandchild, child)));
    EXPECT_THAT(found, ::testing::Not(::testing::Contains(::testing::Key(::getpid()))));
    ASSERT_TRUE(self.has_value());
    EXPECT_GT(self->residentKb, 0u);
    EXPECT_GT(self->proportionalKb, 0u);
    EXPECT_EQ(self->program, "ui_check_soak_test");
}

} // namespace
} // namespace quellix::ui
