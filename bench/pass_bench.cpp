// SPDX-License-Identifier: GPL-3.0-or-later
// The whole check pass in the real browser engine, headless: the engine serializes the
// inbox page, our code scans, judges, logs and counts, and the engine clicks the spam's
// checkboxes and the delete button. The parts are timed on their own too, to show the
// share of our own code against the engine's.
#include "inbox_page_generator.h"
#include "support/browser_host_stub.h"

#include "browser/engine_environment.h"
#include "browser/web_browser.h"
#include "checking/check_pass.h"
#include "checking/classification.h"
#include "mailpage/inbox_layout.h"
#include "mailpage/page_scanners.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace quellix::bench {
namespace {

constexpr std::size_t kMessages = 200;
constexpr std::size_t kRulesPerList = 200;

class NoPanes : public checking::HarvestPanes {
public:
    void clear() override { rows = 0; }
    void appendRow(const std::string&, const std::string&) override { ++rows; }
    std::size_t rows = 0;
};

// Clicks that find their element at once, without the engine: our code alone.
class NoClicks : public test::BrowserHostStub {
public:
    bool clickElementById(std::string_view) override { return true; }
};

// The engine's ticking and clicks, with the time they take.
class TimedClicks : public NoClicks {
public:
    explicit TimedClicks(browser::BrowserHost& engine) : engine_(engine) {}
    bool clickElementById(std::string_view id) override
    {
        return timed([&] { return engine_.clickElementById(id); });
    }
    checking::TickReport tickAndPress(std::span<const checking::TickRequest> requests, std::string_view button,
                                      std::string_view messageIdPrefix) override
    {
        return timed([&] { return engine_.tickAndPress(requests, button, messageIdPrefix); });
    }
    std::chrono::duration<double> spent{};

private:
    template <typename Call>
    std::invoke_result_t<Call> timed(Call call)
    {
        const auto start = std::chrono::steady_clock::now();
        auto answer = call();
        spent += std::chrono::steady_clock::now() - start;
        return answer;
    }

    browser::BrowserHost& engine_;
};

// The page in the engine, the rules, and a program folder and settings of the bench's own.
class Setting {
public:
    Setting()
        : folder_(makeFolder()), lists_(generateRuleLists(kRulesPerList)), settings_(folder_ + "settings.reg"),
          log_(folder_, checking::systemClock()), counters_(settings_, checking::systemClock())
    {
        const std::string page = generateInboxPage(generateMessages(kMessages));
        std::ofstream(folder_ + "inbox.html", std::ios::binary) << page;
        bool loaded = false;
        const QMetaObject::Connection waiting =
            QObject::connect(&browser_, &browser::WebBrowser::documentComplete, [&loaded] { loaded = true; });
        browser_.loadDocumentFromFile(folder_ + "inbox.html");
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        while (!loaded && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QObject::disconnect(waiting);
        if (!loaded)
            throw std::runtime_error("the inbox page did not load");
        pageText_ = browser_.documentText();
        if (mailpage::extractTitles(pageText_).size() != kMessages)
            throw std::runtime_error("the engine's page text does not hold every message");
    }
    ~Setting() { std::filesystem::remove_all(folder_); }

    checking::CheckPassOutcome pass(browser::BrowserHost& clicks, const std::string& pageText)
    {
        checking::CheckPassParts parts{clicks, panes_, log_, counters_, {}};
        return checking::runCheckPass(pageText, lists_, true, parts);
    }

    browser::WebBrowser& browser() { return browser_; }
    const std::string& pageText() const { return pageText_; }
    const RuleLists& lists() const { return lists_; }

private:
    static std::string makeFolder()
    {
        char pattern[] = "/tmp/quellix-pass-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            throw std::runtime_error("no temporary folder");
        return std::string(pattern) + "/";
    }

    std::string folder_;
    RuleLists lists_;
    SettingsStore settings_;
    checking::SpamLog log_;
    checking::DayCounters counters_;
    browser::OperationGate gate_;
    browser::WebBrowser browser_{gate_};
    NoPanes panes_;
    std::string pageText_;
};

Setting* setting = nullptr;

// Serialize, scan, judge, log, tick, press, count: what one page load costs, and the shares of it
// spent in the engine's serialization, in the engine's clicks and in our own code.
void fullPass(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    std::size_t ticked = 0;
    TimedClicks clicks(setting->browser());
    std::chrono::duration<double> serializing{};
    std::chrono::duration<double> passing{};
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::string text = setting->browser().documentText();
        const auto serialized = Clock::now();
        ticked = setting->pass(clicks, text).tickedCount;
        serializing += serialized - start;
        passing += Clock::now() - serialized;
    }
    const double total = (serializing + passing).count();
    state.counters["spam"] = static_cast<double>(ticked);
    state.counters["serialize_%"] = 100 * serializing.count() / total;
    state.counters["clicks_%"] = 100 * clicks.spent.count() / total;
    state.counters["ours_%"] = 100 * (passing - clicks.spent).count() / total;
}
BENCHMARK(fullPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's serialization of the page alone.
void serializePage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(setting->browser().documentText());
    state.counters["page_kB"] = static_cast<double>(setting->pageText().size()) / 1000;
}
BENCHMARK(serializePage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Our own code alone: scan, judge, log and count, with clicks that cost nothing.
void ourCodeOfThePass(benchmark::State& state)
{
    NoClicks noClicks;
    for (auto _ : state)
        benchmark::DoNotOptimize(setting->pass(noClicks, setting->pageText()).tickedCount);
}
BENCHMARK(ourCodeOfThePass)->Unit(benchmark::kMillisecond)->UseRealTime();

// Scanning and judging alone, without the log and the counter (which write files).
void scanAndJudge(benchmark::State& state)
{
    for (auto _ : state) {
        const auto titles = mailpage::extractTitles(setting->pageText());
        const auto senders = mailpage::extractSenders(setting->pageText());
        const checking::RuleMatcher matcher(setting->lists());
        std::size_t spam = 0;
        for (std::size_t n = 0; n < titles.size(); ++n)
            spam += matcher.classify(titles[n], n < senders.size() ? senders[n] : std::string(), true).isSpam;
        benchmark::DoNotOptimize(spam);
    }
}
BENCHMARK(scanAndJudge)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ticks that cost nothing and keep what the pass asked for.
class RecordedTicks : public NoClicks {
public:
    checking::TickReport tickAndPress(std::span<const checking::TickRequest> requests, std::string_view button,
                                      std::string_view messageIdPrefix) override
    {
        asked.assign(requests.begin(), requests.end());
        return NoClicks::tickAndPress(requests, button, messageIdPrefix);
    }
    std::vector<checking::TickRequest> asked;
};

// The one call into the page that ticks the pass's spam and presses delete, alone.
void tickTheSpam(benchmark::State& state)
{
    RecordedTicks recorded;
    setting->pass(recorded, setting->pageText());
    const mailpage::InboxLayout& layout = mailpage::classicLayout();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            setting->browser().tickAndPress(recorded.asked, layout.deleteControlId, layout.messageIdPrefix));
    state.counters["boxes"] = static_cast<double>(recorded.asked.size());
}
BENCHMARK(tickTheSpam)->Unit(benchmark::kMillisecond)->UseRealTime();

// One click in the engine, as the pass presses the delete button.
void oneClick(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(setting->browser().clickElementById("folderviewmsg0checkbox"));
}
BENCHMARK(oneClick)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace quellix::bench

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    quellix::browser::prepareEngineEnvironment();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    quellix::bench::Setting setting;
    quellix::bench::setting = &setting;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    quellix::bench::setting = nullptr;
    return 0;
}
