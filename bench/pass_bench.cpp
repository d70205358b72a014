// SPDX-License-Identifier: GPL-3.0-or-later
// The whole check pass in the real browser engine, headless: the engine serializes the
// inbox page, our code scans, judges, logs and counts, and the engine clicks the spam's
// checkboxes and the delete button. The parts are timed on their own too, to show the
// share of our own code against the engine's. The same pass on a page in Roundcube's shape,
// read and selected through its shipped layout, is set against the classic pass of as many
// messages.
#include "inbox_page_generator.h"
#include "support/browser_host_stub.h"
#include "support/event_loop.h"

#include "browser/engine_environment.h"
#include "browser/web_browser.h"
#include "checking/check_pass.h"
#include "checking/classification.h"
#include "checking/layout_check_pass.h"
#include "mailpage/inbox_layout.h"
#include "mailpage/page_scanners.h"
#include "support/roundcube_page_text.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quellix::bench {
namespace {

constexpr std::size_t kMessages = 200;
// A page of Roundcube's list: 50 messages by default.
constexpr std::size_t kRoundcubeMessages = 50;
constexpr std::size_t kRulesPerList = 200;
// How long the engine may take to load the page or to answer a script.
constexpr std::chrono::seconds kEngineAnswerBound{30};

// The inbox page shapes the bench loads.
enum class PageShape { Classic, RoundcubeElastic };

// Where the program folder (the log and the settings file) is: on the disk, or in memory
// (tmpfs), where a flush to the disk costs nothing; the two side by side show what the durable
// writes cost.
enum class Place { Disk, Memory };

// The log a classic pass of 200 messages writes into: under its cap, where the pass's lines
// are added to the file, or at its cap, where every pass replaces it.
constexpr std::int64_t kLogUnderCap = 1000;
constexpr std::int64_t kLogAtCap = 3000;
static_assert(kLogAtCap == checking::kLogLineCap);
// The benchmarks' arguments for the pages of 200 and of 50 messages.
constexpr auto kMessagesArg = static_cast<std::int64_t>(kMessages);
constexpr auto kRoundcubeMessagesArg = static_cast<std::int64_t>(kRoundcubeMessages);

class NoPanes : public checking::HarvestPanes {
public:
    void clear() override { rows = 0; }
    void appendRow(const std::string&, const std::string&, const std::string&) override { ++rows; }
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
    checking::RowSelectReport selectRowsAndPress(const mailpage::SiteLayout& layout,
                                                 std::span<const checking::RowSelectRequest> requests) override
    {
        return timed([&] { return engine_.selectRowsAndPress(layout, requests); });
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
    Setting(std::size_t messages, PageShape shape, Place place = Place::Disk)
        : folder_(makeFolder(place)), lists_(generateRuleLists(kRulesPerList)), settings_(folder_ + "settings.reg"),
          log_(folder_, checking::systemClock()), counters_(settings_, checking::systemClock())
    {
        const std::vector<GeneratedMessage> generated = generateMessages(messages);
        const std::string page = shape == PageShape::Classic ? generateInboxPage(generated)
                                                             : generateRoundcubeElasticPage(generated);
        std::ofstream(folder_ + "inbox.html", std::ios::binary) << page;
        reload();
        pageText_ = browser_.documentText();
        if (shape == PageShape::Classic && mailpage::extractTitles(pageText_).size() != messages)
            throw std::runtime_error("the engine's page text does not hold every message");
        if (shape == PageShape::RoundcubeElastic) {
            layout_ = test::roundcubeLayout(test::RoundcubeSkin::Elastic);
            const browser::LayoutPageRead read = readThroughLayout();
            if (read.state != browser::LayoutPageRead::State::Inbox || read.rows.size() != messages)
                throw std::runtime_error("the engine does not read every message through the layout");
        }
    }
    ~Setting() { std::filesystem::remove_all(folder_); }

    // Loads the inbox page anew and waits until it has completed.
    void reload()
    {
        bool loaded = false;
        const QMetaObject::Connection waiting = QObject::connect(&browser_, &browser::WebBrowser::documentComplete,
                                                                 [&loaded] { loaded = true; });
        browser_.loadDocumentFromFile(folder_ + "inbox.html");
        test::runUntil([&loaded] { return loaded; }, kEngineAnswerBound);
        QObject::disconnect(waiting);
        if (!loaded)
            throw std::runtime_error("the inbox page did not load");
    }

    checking::CheckPassOutcome pass(browser::BrowserHost& clicks, const std::string& pageText)
    {
        checking::CheckPassParts parts{clicks, panes_, log_, counters_, {}};
        return checking::runCheckPass(pageText, lists_, checking::PartialMatch::EndsStage, parts);
    }

    checking::LayoutPassOutcome layoutPass(browser::BrowserHost& clicks, const std::vector<mailpage::LayoutRow>& rows)
    {
        checking::CheckPassParts parts{clicks, panes_, log_, counters_, {}};
        return checking::runLayoutCheckPass(rows, layout_, lists_, checking::PartialMatch::EndsStage, parts);
    }

    browser::LayoutPageRead readThroughLayout() { return browser_.readThroughLayouts({&layout_, 1}); }

    // Gives the log `lines` lines, flushed to the disk, and remembers its size.
    void fillLog(std::size_t lines)
    {
        std::vector<checking::LogEntry> entries(lines, {"An Old Sender", "an old title",
                                                        " Rule: spam_list=old partial match", true});
        std::filesystem::remove(log_.filePath());
        log_.writeAll(entries);
        filledLogSize_ = std::filesystem::file_size(log_.filePath());
    }
    // Cuts the log back to the lines fillLog gave it, which stay on the disk: each pass then
    // writes into a log of the same length.
    void refillLog() const { std::filesystem::resize_file(log_.filePath(), filledLogSize_); }

    // Shows the rows a pass hid again, none selected, and no notice, as the page is before
    // the pass: the next pass finds the same spam.
    void restoreRoundcubeList()
    {
        evaluate(QStringLiteral("document.querySelectorAll('#messagelist tr.message').forEach(function (row) {"
                                "  row.style.display = ''; row.classList.remove('selected');"
                                "  row.setAttribute('aria-selected', 'false');"
                                "  row.querySelector('td.selection > input').checked = false; });"
                                "rcmail.deleteControl().classList.add('disabled');"
                                "document.getElementById('messagestack').replaceChildren();"));
    }

    // The value of `script` run in the program's own world of the page, waited for as the
    // browser host waits for its own calls: in an event loop the answer ends.
    QVariant evaluate(const QString& script)
    {
        struct Answer {
            bool arrived = false;
            QVariant value;
            QPointer<QEventLoop> loop;
        };
        // An answer later than the bound lands here, not in a loop that is gone.
        const auto answer = std::make_shared<Answer>();
        QEventLoop loop;
        answer->loop = &loop;
        browser_.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& value) {
            answer->arrived = true;
            answer->value = value;
            if (answer->loop)
                answer->loop->quit();
        });
        if (!answer->arrived) {
            QTimer::singleShot(kEngineAnswerBound, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        if (!answer->arrived)
            throw std::runtime_error("the page did not answer");
        return answer->value;
    }

    browser::WebBrowser& browser() { return browser_; }
    const std::string& pageText() const { return pageText_; }
    const RuleLists& lists() const { return lists_; }

private:
    static std::string makeFolder(Place place)
    {
        char onDisk[] = "/var/tmp/quellix-pass-bench-XXXXXX";
        char inMemory[] = "/dev/shm/quellix-pass-bench-XXXXXX";
        char* pattern = place == Place::Disk ? onDisk : inMemory;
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
    mailpage::SiteLayout layout_;
    std::uintmax_t filledLogSize_ = 0;
};

// The classic pages of 200 messages (on the disk and in memory) and of 50, and the Roundcube
// page of 50.
Setting* setting = nullptr;
Setting* settingInMemory = nullptr;
Setting* classicOfRoundcubeSize = nullptr;
Setting* roundcube = nullptr;

// The classic page a benchmark's arguments name: messages, and 1 for the folder in memory.
Setting& classicPage(std::int64_t messages, std::int64_t inMemory)
{
    if (messages != kMessagesArg)
        return *classicOfRoundcubeSize;
    return inMemory != 0 ? *settingInMemory : *setting;
}

// Gives a page's log the length a benchmark names before its passes, and keeps it there
// before each pass (untimed): a log under its cap is cut back to it, a log at its cap stays
// at its cap by itself.
class LogLength {
public:
    LogLength(Setting& page, std::int64_t lines) : page_(page), underCap_(lines < kLogAtCap)
    {
        page_.fillLog(static_cast<std::size_t>(lines));
    }
    void keep(benchmark::State& state) const
    {
        if (!underCap_)
            return;
        state.PauseTiming();
        page_.refillLog();
        state.ResumeTiming();
    }

private:
    Setting& page_;
    bool underCap_;
};

// Serialize, scan, judge, log, tick, press, count: what one page load costs, and the shares of it
// spent in the engine's serialization, in the engine's clicks and in our own code.
// The arguments are the number of messages on the page, 1 for the program folder in memory
// (0 on the disk), and the lines of the log before each pass.
void fullPass(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Setting& page = classicPage(state.range(0), state.range(1));
    const LogLength log(page, state.range(2));
    std::size_t ticked = 0;
    TimedClicks clicks(page.browser());
    std::chrono::duration<double> serializing{};
    std::chrono::duration<double> passing{};
    for (auto _ : state) {
        log.keep(state);
        const auto start = Clock::now();
        const std::string text = page.browser().documentText();
        const auto serialized = Clock::now();
        ticked = page.pass(clicks, text).tickedCount;
        serializing += serialized - start;
        passing += Clock::now() - serialized;
    }
    const double total = (serializing + passing).count();
    const double ours = (passing - clicks.spent).count();
    state.counters["spam"] = static_cast<double>(ticked);
    state.counters["serialize_%"] = 100 * serializing.count() / total;
    state.counters["clicks_%"] = 100 * clicks.spent.count() / total;
    state.counters["ours_%"] = 100 * ours / total;
    state.counters["ours_ms"] = 1000 * ours / static_cast<double>(state.iterations());
}
BENCHMARK(fullPass)
    ->ArgNames({"messages", "tmpfs", "log_lines"})
    ->Args({kMessagesArg, 0, kLogUnderCap})
    ->Args({kMessagesArg, 1, kLogUnderCap})
    ->Args({kMessagesArg, 0, kLogAtCap})
    ->Args({kMessagesArg, 1, kLogAtCap})
    ->Args({kRoundcubeMessagesArg, 0, kLogAtCap})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The pass on the Roundcube page through its layout: read the rows, judge, log, select the
// spam, press delete, count; with the shares of the engine's reading, of its selecting and
// pressing, and of our own code. Between passes, untimed, the page shows its rows again.
void roundcubePass(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    std::size_t deleted = 0;
    TimedClicks clicks(roundcube->browser());
    std::chrono::duration<double> reading{};
    std::chrono::duration<double> passing{};
    for (auto _ : state) {
        const auto start = Clock::now();
        const browser::LayoutPageRead read = roundcube->readThroughLayout();
        const auto readDone = Clock::now();
        deleted = roundcube->layoutPass(clicks, read.rows).deletedCount;
        reading += readDone - start;
        passing += Clock::now() - readDone;
        state.PauseTiming();
        roundcube->restoreRoundcubeList();
        state.ResumeTiming();
    }
    const double total = (reading + passing).count();
    state.counters["spam"] = static_cast<double>(deleted);
    state.counters["read_%"] = 100 * reading.count() / total;
    state.counters["select_%"] = 100 * clicks.spent.count() / total;
    state.counters["ours_%"] = 100 * (passing - clicks.spent).count() / total;
}
BENCHMARK(roundcubePass)->Unit(benchmark::kMillisecond)->UseRealTime();

// Selecting that costs nothing: every row asked for is selected and removed at once, and the
// site confirms the delete.
class NoSelecting : public NoClicks {
public:
    checking::RowSelectReport selectRowsAndPress(const mailpage::SiteLayout&,
                                                 std::span<const checking::RowSelectRequest> requests) override
    {
        checking::RowSelectReport report;
        report.states.assign(requests.size(), checking::RowSelectState::Selected);
        report.pressed = !requests.empty();
        for (const checking::RowSelectRequest& request : requests)
            report.removed.push_back(request.identity);
        if (report.pressed)
            report.deleteOutcome = checking::DeleteOutcome::Confirmed;
        return report;
    }
};

// Our own code of the Roundcube pass alone: judge, log and count the rows read once.
void ourCodeOfTheRoundcubePass(benchmark::State& state)
{
    const std::vector<mailpage::LayoutRow> rows = roundcube->readThroughLayout().rows;
    NoSelecting noSelecting;
    for (auto _ : state)
        benchmark::DoNotOptimize(roundcube->layoutPass(noSelecting, rows).deletedCount);
}
BENCHMARK(ourCodeOfTheRoundcubePass)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's serialization of the page alone.
void serializePage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(setting->browser().documentText());
    state.counters["page_kB"] = static_cast<double>(setting->pageText().size()) / 1000;
}
BENCHMARK(serializePage)->Unit(benchmark::kMillisecond)->UseRealTime();

double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

// The medians of the read's times (as `readName`) and of outerHTML's, and their ratio.
void reportAgainstOuterHtml(benchmark::State& state, const char* readName, std::vector<double> reads,
                            std::vector<double> anchors)
{
    const double read = median(std::move(reads));
    const double anchor = median(std::move(anchors));
    state.counters[readName] = read;
    state.counters["outerHTML_ms"] = anchor;
    state.counters["ratio"] = anchor > 0 ? read / anchor : 0;
}

// The page read (the page script's text, carried to our side and made UTF-8) against the
// engine's own serialization of the same page, `outerHTML`, carried the same way: both in
// each iteration, which goes first alternating, and the ratio of their medians. With
// `freshPage`, each read is the first of a page just loaded (the page is loaded anew before
// each, untimed), as the program meets it: the engine has made none of the objects a walk over
// the page's nodes asks for; without, the same page is read again and again.
void readAgainstOuterHtml(benchmark::State& state, bool freshPage)
{
    using Clock = std::chrono::steady_clock;
    const QString outerHtml = QStringLiteral("document.documentElement.outerHTML");
    std::vector<double> reads;
    std::vector<double> anchors;
    std::size_t readBytes = 0;
    std::size_t anchorBytes = 0;
    bool readFirst = true;
    for (auto _ : state) {
        for (const bool read : {readFirst, !readFirst}) {
            if (freshPage) {
                state.PauseTiming();
                setting->reload();
                state.ResumeTiming();
            }
            const auto start = Clock::now();
            if (read)
                readBytes = setting->browser().documentText().size();
            else
                anchorBytes = static_cast<std::size_t>(setting->evaluate(outerHtml).toString().toUtf8().size());
            const std::chrono::duration<double, std::milli> spent = Clock::now() - start;
            (read ? reads : anchors).push_back(spent.count());
        }
        readFirst = !readFirst;
    }
    reportAgainstOuterHtml(state, "read_ms", reads, anchors);
    state.counters["read_kB"] = static_cast<double>(readBytes) / 1000;
    state.counters["outerHTML_kB"] = static_cast<double>(anchorBytes) / 1000;
}
BENCHMARK_CAPTURE(readAgainstOuterHtml, samePage, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(readAgainstOuterHtml, freshPage, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// The same two inside the page alone, timed by the page's clock: what the walk over the
// elements costs, without the way the text travels to our side.
void pageReadInThePage(benchmark::State& state)
{
    const QString script = QStringLiteral(
        "(function (readFirst) {"
        "  var answer = [0, 0, 0, 0];"
        "  [readFirst, !readFirst].forEach(function (read) {"
        "    var start = performance.now();"
        "    var text = read ? quellixPageScript({ op: 'text' }).text : document.documentElement.outerHTML;"
        "    answer[read ? 0 : 1] = performance.now() - start;"
        "    answer[read ? 2 : 3] = text.length;"
        "  });"
        "  return answer;"
        "})(%1)");
    std::vector<double> reads;
    std::vector<double> anchors;
    bool readFirst = true;
    for (auto _ : state) {
        const QVariantList times =
            setting->evaluate(script.arg(readFirst ? QStringLiteral("true") : QStringLiteral("false"))).toList();
        // Both texts must be there: a walk that failed would be timed as fast.
        if (times.size() != 4 || times[2].toDouble() == 0 || times[3].toDouble() == 0)
            throw std::runtime_error("the page did not time its serializations");
        reads.push_back(times[0].toDouble());
        anchors.push_back(times[1].toDouble());
        readFirst = !readFirst;
    }
    reportAgainstOuterHtml(state, "script_ms", reads, anchors);
}
BENCHMARK(pageReadInThePage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Our own code alone: scan, judge, log and count, with clicks that cost nothing. The arguments
// are 1 for the program folder in memory (0 on the disk) and the lines of the log before each
// pass.
void ourCodeOfThePass(benchmark::State& state)
{
    Setting& page = classicPage(kMessagesArg, state.range(0));
    const LogLength log(page, state.range(1));
    NoClicks noClicks;
    for (auto _ : state) {
        log.keep(state);
        benchmark::DoNotOptimize(page.pass(noClicks, page.pageText()).tickedCount);
    }
}
BENCHMARK(ourCodeOfThePass)
    ->ArgNames({"tmpfs", "log_lines"})
    ->ArgsProduct({{0, 1}, {kLogUnderCap, kLogAtCap}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Scanning and judging alone, without the log and the counter (which write files).
void scanAndJudge(benchmark::State& state)
{
    for (auto _ : state) {
        const auto titles = mailpage::extractTitles(setting->pageText());
        const auto senders = mailpage::extractSenders(setting->pageText());
        const checking::RuleMatcher matcher(setting->lists());
        std::size_t spam = 0;
        for (std::size_t n = 0; n < titles.size(); ++n)
            spam += matcher
                        .classify(titles[n], n < senders.size() ? senders[n] : std::string(),
                                  checking::PartialMatch::EndsStage)
                        .isSpam;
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
        benchmark::DoNotOptimize(setting->browser().tickAndPress(recorded.asked, layout.deleteControlId,
                                                                 layout.messageIdPrefix));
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
    using quellix::bench::PageShape;
    quellix::bench::Setting setting(quellix::bench::kMessages, PageShape::Classic);
    quellix::bench::Setting settingInMemory(quellix::bench::kMessages, PageShape::Classic,
                                            quellix::bench::Place::Memory);
    quellix::bench::Setting classicOfRoundcubeSize(quellix::bench::kRoundcubeMessages, PageShape::Classic);
    quellix::bench::Setting roundcube(quellix::bench::kRoundcubeMessages, PageShape::RoundcubeElastic);
    quellix::bench::setting = &setting;
    quellix::bench::settingInMemory = &settingInMemory;
    quellix::bench::classicOfRoundcubeSize = &classicOfRoundcubeSize;
    quellix::bench::roundcube = &roundcube;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    quellix::bench::setting = nullptr;
    quellix::bench::settingInMemory = nullptr;
    quellix::bench::classicOfRoundcubeSize = nullptr;
    quellix::bench::roundcube = nullptr;
    return 0;
}
