// SPDX-License-Identifier: GPL-3.0-or-later
#include "inbox_page_generator.h"

#include "checking/classification.h"
#include "checking/spam_log.h"
#include "mailpage/layout_reading.h"
#include "mailpage/page_scanners.h"
#include "mailpage/page_tree.h"
#include "support/roundcube_page_text.h"
#include "text/ascii_case.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <random>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace quellix::bench {
namespace {

// All three scanners over one inbox page of N messages; time should grow linearly with N.
void scanInboxPage(benchmark::State& state)
{
    const std::string page = generateInboxPage(generateMessages(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(mailpage::extractTitles(page));
        benchmark::DoNotOptimize(mailpage::extractSenders(page));
        benchmark::DoNotOptimize(mailpage::extractContactNames(page));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["page_MB"] = static_cast<double>(page.size()) / 1e6;
}
BENCHMARK(scanInboxPage)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(77000)->Unit(benchmark::kMillisecond);

// A Roundcube inbox (elastic skin) of N messages, saved as the browser host gives it, read as
// the rules tool reads it: the tree, which layout's inbox it is, and its rows. Time should grow
// linearly with N.
void readRoundcubePage(benchmark::State& state)
{
    std::vector<test::RoundcubeMessage> messages;
    unsigned uid = 1;
    for (GeneratedMessage& m : generateMessages(static_cast<std::size_t>(state.range(0))))
        messages.push_back({uid++, std::move(m.sender), "sender@example.org", std::move(m.title), uid % 3 == 0});
    const std::string page = test::roundcubeInboxText(test::RoundcubeSkin::Elastic, messages);
    const std::vector<mailpage::SiteLayout> layouts = {test::roundcubeLayout(test::RoundcubeSkin::Larry),
                                                       test::roundcubeLayout(test::RoundcubeSkin::Elastic)};
    for (auto _ : state) {
        const mailpage::PageTree tree(page);
        const mailpage::PageRecognition recognition = mailpage::recognise(tree, layouts);
        benchmark::DoNotOptimize(mailpage::readLayoutRows(tree, layouts[recognition.layout]));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["page_MB"] = static_cast<double>(page.size()) / 1e6;
}
BENCHMARK(readRoundcubePage)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

// 50 MB of Roundcube rows that never close, each inside the one before: the tree stops at its
// depth and size bounds and the rows, each holding the rest of the page, at the scan's bound.
void readHostileRoundcubePage(benchmark::State& state)
{
    const test::RoundcubePageFrame frame = test::roundcubePageFrame(test::RoundcubeSkin::Elastic);
    std::string page = frame.before;
    while (page.size() < 50'000'000)
        page +=
            "<TR id=rcmrowMjA class=message><TD class=subject><SPAN class=subject><A href=\"?_uid=1\"><SPAN>x &amp; y";
    const std::vector<mailpage::SiteLayout> layouts = {test::roundcubeLayout(test::RoundcubeSkin::Elastic)};
    for (auto _ : state) {
        const mailpage::PageTree tree(page);
        benchmark::DoNotOptimize(mailpage::readLayoutRows(tree, layouts[0]));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(readHostileRoundcubePage)->Unit(benchmark::kMillisecond);

// 1 MB of start markers whose end markers never come: each fragment would run to the end
// of the page.
void scanUnclosedMarkers(benchmark::State& state)
{
    static constexpr const char* kMarkers[] = {"<tr ", "<A ", "<span ", "<tr <A <span <td>"};
    const std::string marker = kMarkers[state.range(0)];
    std::string page;
    while (page.size() < 1'000'000)
        page += marker;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mailpage::extractTitles(page));
        benchmark::DoNotOptimize(mailpage::extractSenders(page));
        benchmark::DoNotOptimize(mailpage::extractContactNames(page));
    }
    state.SetLabel(marker);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(scanUnclosedMarkers)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

std::string repeatedTo(std::size_t size, std::string_view part)
{
    std::string text;
    text.reserve(size + part.size());
    while (text.size() < size)
        text += part;
    return text;
}

std::string randomBytes(std::size_t size, std::string_view alphabet)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.empty() ? 255 : alphabet.size() - 1);
    std::string text(size, '\0');
    for (char& c : text)
        c = alphabet.empty() ? static_cast<char>(pick(random)) : alphabet[pick(random)];
    return text;
}

// Pages no mail site serves, of about `size` bytes. The first six make fragments that never
// close reach one stretch of text again and again, so their scans end at the bound on what a
// scan returns (the sixth both the titles and the senders); the rest show the time a page takes
// when little or nothing comes of it.
struct BadPage {
    const char* name;
    std::string (*make)(std::size_t size);
};

constexpr BadPage kBadPages[] = {
    {"anchors naming a message, never closed",
     [](std::size_t size) { return repeatedTo(size, "<A id=folderviewmsg0>"); }},
    {"the same around a tail as long as the anchors",
     [](std::size_t size) { return repeatedTo(size / 2, "<A id=folderviewmsg0>") + std::string(size / 2, 'x'); }},
    {"one anchor holding an id every 16 bytes",
     [](std::size_t size) { return "<A>" + repeatedTo(size, "id=folderviewmsg") + "</A>"; }},
    {"message rows with a cell, never closed",
     [](std::size_t size) { return repeatedTo(size, "<TR class=msgnew><TD>x</TD>"); }},
    {"contact spans, never closed", [](std::size_t size) { return repeatedTo(size, "<SPAN class=contactname>"); }},
    {"rows, cells, anchors and spans, never closed",
     [](std::size_t size) {
         return repeatedTo(size, "<TR class=msgnew><TD>x</TD><A id=folderviewmsg0><SPAN class=contactname>y");
     }},
    {"message rows and cells nested to the middle",
     [](std::size_t size) {
         const std::size_t depth = size / 31;
         return repeatedTo(21 * depth, "<TR class=msgnew><TD>") + "Ann" + repeatedTo(10 * depth, "</TD></TR>");
     }},
    {"every marker, never closed", [](std::size_t size) { return repeatedTo(size, "<tr <A <span <td>"); }},
    {"random bytes", [](std::size_t size) { return randomBytes(size, ""); }},
    {"random marker letters",
     [](std::size_t size) { return randomBytes(size, "<>/ =AaTtRrDdSsPpNnIiCcOoLlEeMmGgFfVvWw"); }},
};

// All three scanners over a bad page of range(1) MB.
void scanBadPage(benchmark::State& state)
{
    const BadPage& bad = kBadPages[state.range(0)];
    const std::string page = bad.make(static_cast<std::size_t>(state.range(1)) * 1'000'000);
    std::size_t items = 0;
    std::size_t itemBytes = 0;
    // One scan's items at a time, as a check holds them.
    const auto count = [&](const std::vector<std::string>& scanned) {
        items += scanned.size();
        for (const std::string& item : scanned)
            itemBytes += item.size();
    };
    for (auto _ : state) {
        items = 0;
        itemBytes = 0;
        count(mailpage::extractTitles(page));
        count(mailpage::extractSenders(page));
        count(mailpage::extractContactNames(page));
    }
    state.SetLabel(bad.name);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["page_MB"] = static_cast<double>(page.size()) / 1e6;
    state.counters["items"] = static_cast<double>(items);
    state.counters["item_MB"] = static_cast<double>(itemBytes) / 1e6;
}
BENCHMARK(scanBadPage)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kBadPages) - 1, 1), {50}})
    ->Unit(benchmark::kMillisecond);

// The page that made the title scan quadratic: N anchors that never close, each naming a
// message, so that anchor i holds the N - i later ids, each giving the same title. The page
// rules give N(N+1)/2 titles; the scan stops at its bound (4 bytes a page byte plus 1 MiB).
void scanQuadraticTitles(benchmark::State& state)
{
    const std::string page = repeatedTo(static_cast<std::size_t>(state.range(0)) * 21, "<A id=folderviewmsg0>");
    std::size_t titles = 0;
    for (auto _ : state)
        titles = mailpage::extractTitles(page).size();
    state.counters["page_kB"] = static_cast<double>(page.size()) / 1e3;
    state.counters["titles"] = static_cast<double>(titles);
}
BENCHMARK(scanQuadraticTitles)->Arg(1000)->Arg(3000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// 2,000 generated messages with their titles lower-cased, as the page scan gives them.
class JudgedMessages {
public:
    JudgedMessages() : messages_(generateMessages(2000))
    {
        titles_.reserve(messages_.size());
        for (const auto& message : messages_)
            titles_.push_back(text::lowerAscii(message.title));
    }

    // How many of the messages `matcher` judges spam.
    std::size_t spamCount(const checking::RuleMatcher& matcher, checking::PartialMatch partialMatch) const
    {
        std::size_t spam = 0;
        for (std::size_t i = 0; i < messages_.size(); ++i)
            spam += matcher.classify(titles_[i], messages_[i].sender, partialMatch).isSpam;
        return spam;
    }

private:
    std::vector<GeneratedMessage> messages_;
    std::vector<std::string> titles_;
};

// 2,000 messages judged against four lists of 1,000 entries each, half exact, half contains.
void checkMessages(benchmark::State& state)
{
    const JudgedMessages messages;
    const RuleLists lists = generateRuleLists(1000);
    std::size_t spam = 0;
    for (auto _ : state) {
        const checking::RuleMatcher matcher(lists);
        spam = messages.spamCount(matcher, state.range(0) != 0 ? checking::PartialMatch::EndsStage
                                                               : checking::PartialMatch::GivesWayToLater);
        benchmark::DoNotOptimize(spam);
    }
    state.counters["spam"] = static_cast<double>(spam);
    state.SetLabel(state.range(0) ? "page load" : "Run");
}
BENCHMARK(checkMessages)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Making the matcher for four lists of N entries each, as every check does; and the memory the
// made matcher holds, as the allocator counts what is in use.
void makeMatcher(benchmark::State& state)
{
    const RuleLists lists = generateRuleLists(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const checking::RuleMatcher matcher(lists);
        benchmark::DoNotOptimize(&matcher);
    }
    const std::size_t before = ::mallinfo2().uordblks;
    const checking::RuleMatcher matcher(lists);
    state.counters["held_MB"] = static_cast<double>(::mallinfo2().uordblks - before) / 1e6;
}
BENCHMARK(makeMatcher)->Arg(200)->Arg(1000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// 2,000 messages judged as the "Run" button does by one matcher already made, against four
// lists of N entries each: the time should hardly grow with N.
void judgeMessages(benchmark::State& state)
{
    const JudgedMessages messages;
    const checking::RuleMatcher matcher(generateRuleLists(static_cast<std::size_t>(state.range(0))));
    std::size_t spam = 0;
    for (auto _ : state) {
        spam = messages.spamCount(matcher, checking::PartialMatch::GivesWayToLater);
        benchmark::DoNotOptimize(spam);
    }
    state.counters["spam"] = static_cast<double>(spam);
}
BENCHMARK(judgeMessages)->Arg(200)->Arg(1000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The 500 decisions of one large pass logged into a log of 3,000 lines: written once for the
// pass, and, for comparison, one rewrite per entry.
class LogFixture {
public:
    LogFixture()
    {
        char pattern[] = "/tmp/quellix-bench-XXXXXX";
        folder_ = std::string(::mkdtemp(pattern)) + "/";
        std::string full;
        for (int i = 0; i < 3000; ++i)
            full += "Spam[12/14/2026]: Some Sender->an old title number " + std::to_string(i) +
                    " ||| Rule: spam_list=old partial match\r\n";
        fullLog_ = full;
        for (const auto& message : generateMessages(500))
            entries_.push_back({message.sender, text::lowerAscii(message.title), " Rule: spam_list=cheap partial match",
                                true});
    }
    ~LogFixture() { std::filesystem::remove_all(folder_); }
    void resetLog() const { std::ofstream(folder_ + "log.txt", std::ios::binary) << fullLog_; }
    const std::string& folder() const { return folder_; }
    const std::vector<checking::LogEntry>& entries() const { return entries_; }

private:
    std::string folder_;
    std::string fullLog_;
    std::vector<checking::LogEntry> entries_;
};

void logPass(benchmark::State& state)
{
    const LogFixture fixture;
    const checking::SpamLog log(fixture.folder(), checking::systemClock());
    for (auto _ : state) {
        state.PauseTiming();
        fixture.resetLog();
        state.ResumeTiming();
        if (state.range(0))
            log.writeAll(fixture.entries());
        else
            for (const auto& entry : fixture.entries())
                log.write(entry);
    }
    state.SetLabel(state.range(0) ? "one rewrite per pass" : "one rewrite per entry");
}
BENCHMARK(logPass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 200 decisions of a page load logged into a log of 1,000 lines, under its cap, with the
// program folder on the disk (argument 0) or in memory (1, tmpfs), where a flush to the disk
// costs nothing. Before each write, untimed, the log is cut back to its 1,000 lines, which
// stay on the disk.
void logUnderItsCap(benchmark::State& state)
{
    char onDisk[] = "/var/tmp/quellix-bench-XXXXXX";
    char inMemory[] = "/dev/shm/quellix-bench-XXXXXX";
    const char* made = ::mkdtemp(state.range(0) != 0 ? inMemory : onDisk);
    if (made == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = std::string(made) + "/";
    const checking::SpamLog log(folder, checking::systemClock());
    log.writeAll(std::vector<checking::LogEntry>(1000, {"Some Sender", "an old title",
                                                        " Rule: spam_list=old partial match", true}));
    const auto filled = std::filesystem::file_size(log.filePath());
    std::vector<checking::LogEntry> entries;
    for (const auto& message : generateMessages(200))
        entries.push_back({message.sender, text::lowerAscii(message.title), " Rule: spam_list=cheap partial match",
                           true});
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::resize_file(log.filePath(), filled);
        state.ResumeTiming();
        log.writeAll(entries);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(logUnderItsCap)->ArgName("tmpfs")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace quellix::bench

BENCHMARK_MAIN();
