#include "inbox_page_generator.h"

#include "checking/classification.h"
#include "checking/spam_log.h"
#include "mailpage/page_scanners.h"
#include "text/ascii_case.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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
BENCHMARK(scanInboxPage)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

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

// 2,000 messages judged against four lists of 1,000 entries each, half exact, half contains.
void checkMessages(benchmark::State& state)
{
    const auto messages = generateMessages(2000);
    std::vector<std::string> titles;
    for (const auto& message : messages)
        titles.push_back(text::lowerAscii(message.title));
    const RuleLists lists = generateRuleLists(1000);
    std::size_t spam = 0;
    for (auto _ : state) {
        spam = 0;
        const checking::RuleMatcher matcher(lists);
        for (std::size_t i = 0; i < messages.size(); ++i)
            spam += matcher.classify(titles[i], messages[i].sender, state.range(0) != 0).isSpam;
        benchmark::DoNotOptimize(spam);
    }
    state.counters["spam"] = static_cast<double>(spam);
    state.SetLabel(state.range(0) ? "page load" : "Run");
}
BENCHMARK(checkMessages)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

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
            entries_.push_back({message.sender, text::lowerAscii(message.title),
                                " Rule: spam_list=cheap partial match", true});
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

} // namespace
} // namespace quellix::bench

BENCHMARK_MAIN();
