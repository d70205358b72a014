// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/web_browser.h"

#include "browser/layout_request.h"

#include "platform/file_io.h"
#include "platform/io_error.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <algorithm>
#include <cerrno>
#include <memory>

// The page script lives in a static library; naming its resource here keeps it linked in.
static void initPageScriptResource()
{
    Q_INIT_RESOURCE(browser_resources);
}

namespace quellix::browser {
namespace {

const char* const kNoAnswer = "The page went away before it answered";

// How often a read is tried again when the document it ran in went away before answering
// (a navigation that replaced the page's process).
constexpr int kReadAttempts = 3;

// The longest address the engine loads; content handed over becomes one such address.
constexpr qsizetype kContentAddressLimit = 2 * 1024 * 1024;

std::string toUtf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The name under which every document keeps the page script, in the program's own world.
const QString kPageScriptName = QStringLiteral("quellixPageScript");
// What a call answers where the document has no page script of its own yet.
const QString kNoPageScript = QStringLiteral("no page script");

// `request` as JSON: whatever its texts hold, they reach the script as strings, never as code.
QString jsonArgument(const QJsonObject& request)
{
    QByteArray json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    // The line and paragraph separators may stand in a JSON string but ended a string in
    // older JavaScript; as escapes they are the same characters to any reader.
    json.replace("\xE2\x80\xA8", "\\u2028").replace("\xE2\x80\xA9", "\\u2029");
    return QString::fromUtf8(json);
}

QString loadPageScript()
{
    initPageScriptResource();
    QFile file(QStringLiteral(":/quellix/browser/page_script.js"));
    if (!file.open(QIODevice::ReadOnly))
        throw BrowserError("The page script is missing from the program");
    return QString::fromUtf8(file.readAll());
}

// How often the list of a page that changes it in place is looked at, and how long it must
// stay unchanged (and not busy) to count as settled.
constexpr std::chrono::milliseconds kWatchInterval{200};
constexpr long long kQuietMilliseconds = 300;

// Two gestures on one row closer together than this are a double click to many lists (which
// opens the message): the selection a failed selecting leaves is cleared only after it.
constexpr std::chrono::milliseconds kDoubleClickPause{700};

// How often the page is asked whether its site has told the outcome of a delete.
constexpr std::chrono::milliseconds kOutcomePoll{100};

checking::RowSelectState rowSelectState(const QString& answer)
{
    if (answer == QLatin1String("selected"))
        return checking::RowSelectState::Selected;
    if (answer == QLatin1String("missing"))
        return checking::RowSelectState::Missing;
    if (answer == QLatin1String("changed"))
        return checking::RowSelectState::Changed;
    return checking::RowSelectState::NotSelected;
}

std::vector<std::string> utf8List(const QVariant& value)
{
    std::vector<std::string> texts;
    for (const QVariant& item : value.toList())
        texts.push_back(toUtf8(item.toString()));
    return texts;
}

// What the page script tells of a delete, once it is no longer waiting.
checking::DeleteOutcome deleteOutcome(const QString& answer)
{
    if (answer == QLatin1String("confirmed"))
        return checking::DeleteOutcome::Confirmed;
    if (answer == QLatin1String("refused"))
        return checking::DeleteOutcome::Refused;
    if (answer == QLatin1String("rows-back"))
        return checking::DeleteOutcome::RowsBack;
    // No answer at all: the document went away.
    return checking::DeleteOutcome::PageLeft;
}

checking::TickState tickState(const QString& answer)
{
    if (answer == QLatin1String("ticked"))
        return checking::TickState::Ticked;
    if (answer == QLatin1String("missing"))
        return checking::TickState::Missing;
    if (answer == QLatin1String("not-a-checkbox"))
        return checking::TickState::NotACheckbox;
    if (answer == QLatin1String("other-row"))
        return checking::TickState::OtherRow;
    return checking::TickState::NotTicked;
}

} // namespace

WebBrowser::WebBrowser(OperationGate& gate, QWebEngineProfile* profile, QWidget* parent)
    : QWebEngineView(parent), gate_(gate), pageScript_(loadPageScript())
{
    // The page is the view's child, so it goes before the profile, which outlives the view.
    if (profile != nullptr)
        setPage(new QWebEnginePage(profile, this));
    // The page object reports the top-level document's loads only; frames never reach here.
    connect(page(), &QWebEnginePage::loadingChanged, this, &WebBrowser::onLoadingChanged);
    // Every document gets the page script once, as it is created, so a call into the page
    // sends only its request rather than the whole script to be compiled again.
    QWebEngineScript pageScript;
    pageScript.setName(kPageScriptName);
    pageScript.setWorldId(QWebEngineScript::ApplicationWorld);
    pageScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
    pageScript.setRunsOnSubFrames(false);
    pageScript.setSourceCode(QStringLiteral("var ") + kPageScriptName + QStringLiteral(" = ") + pageScript_ +
                             QLatin1Char(';'));
    page()->scripts().insert(pageScript);
    completionTurn_.setSingleShot(true);
    completionTurn_.setInterval(0);
    connect(&completionTurn_, &QTimer::timeout, this, &WebBrowser::reportCompletions);
    watchTurn_.setInterval(kWatchInterval);
    connect(&watchTurn_, &QTimer::timeout, this, &WebBrowser::onWatchTurn);
}

void WebBrowser::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    bool documentShown = false;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        busy_ = true;
        // The list watched belongs to the page this load replaces.
        stopWatching();
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // Stopped before it showed anything: the page that was there stays, and no document
        // completed. This may also be an older load ending after a file was handed over, so
        // it does not end the wait for the file's document.
        busy_ = false;
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        documentShown = true;
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // A failed address shows the engine's error page, which is a document like any other;
        // content the engine refuses outright shows nothing.
        documentShown = info.isErrorPage();
        break;
    }
    busy_ = false;
    // The engine joins a load handed over while another runs into that one, so the first
    // load to end after the hand-over is the one that shows the file.
    fileDocumentPending_ = false;
    if (!documentShown)
        return;
    hasDocument_ = true;
    // Reported from a timer turn of its own, not from inside the engine's report: a handler
    // that reads the page would otherwise wait for an engine that cannot answer yet.
    completedAddresses_.push_back(info.url().toString());
    completionTurn_.start();
}

void WebBrowser::reportCompletions()
{
    const QPointer<WebBrowser> self(this);
    while (!completedAddresses_.empty()) {
        QString address = std::move(completedAddresses_.front());
        completedAddresses_.pop_front();
        gate_.deliver([self, address] {
            if (self)
                emit self->documentComplete(address);
        });
    }
    const unsigned generation = loadGeneration_;
    gate_.deliver([self, generation] {
        if (self)
            self->beginWatching(generation);
    });
}

void WebBrowser::beginWatching(unsigned generation)
{
    if (generation != loadGeneration_ || watchedRequest_)
        return;
    const bool anyInPlace = std::any_of(watchedLayouts_.begin(), watchedLayouts_.end(),
                                        [](const mailpage::SiteLayout& layout) { return layout.changesInPlace; });
    if (!anyInPlace)
        return;
    try {
        const LayoutPageRead read = readThroughLayouts(watchedLayouts_);
        // Another load may have begun while the page was read.
        if (generation != loadGeneration_ || read.state != LayoutPageRead::State::Inbox ||
            !watchedLayouts_[read.layout].changesInPlace)
            return;
        QJsonObject request = layoutRequest(watchedLayouts_[read.layout]);
        callPage({{QStringLiteral("op"), QStringLiteral("watch")}, {QStringLiteral("layout"), request}});
        if (generation != loadGeneration_)
            return;
        watchedRequest_ = std::move(request);
    } catch (const BrowserError&) {
        // A page that does not answer is not watched; its next load tries again.
        return;
    }
    settledChanges_ = -1;
    watchTurn_.start();
}

void WebBrowser::stopWatching()
{
    ++loadGeneration_;
    watchedRequest_.reset();
    watchTurn_.stop();
}

void WebBrowser::onWatchTurn()
{
    // One look at a time: a turn that comes while one waits, or while the page is being
    // read, is the same look.
    if (pollQueued_)
        return;
    pollQueued_ = true;
    const QPointer<WebBrowser> self(this);
    gate_.deliver([self] {
        if (self)
            self->pollWatchedList();
    });
}

void WebBrowser::pollWatchedList()
{
    const unsigned generation = loadGeneration_;
    QVariantMap state;
    if (watchedRequest_) {
        try {
            state = callPage({{QStringLiteral("op"), QStringLiteral("watchState")},
                              {QStringLiteral("layout"), *watchedRequest_}})
                        .toMap();
        } catch (const BrowserError&) {
            state.clear();
        }
    }
    pollQueued_ = false;
    if (generation != loadGeneration_ || !state.value(QStringLiteral("list")).toBool())
        return;
    const long long changes = state.value(QStringLiteral("changes")).toLongLong();
    // Ready again: changed since the last report (or not reported since the load), quiet for
    // a while and not loading. A list that never stays quiet is never reported.
    if (changes == settledChanges_ || state.value(QStringLiteral("quietMs")).toLongLong() < kQuietMilliseconds ||
        state.value(QStringLiteral("busy")).toBool())
        return;
    settledChanges_ = changes;
    const QString address = state.value(QStringLiteral("url")).toString();
    const QPointer<WebBrowser> self(this);
    gate_.deliver([self, address] {
        if (self)
            emit self->listSettled(address);
    });
}

void WebBrowser::pause(std::chrono::milliseconds span)
{
    OperationGate::Hold hold(gate_);
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void WebBrowser::waitForFileDocument()
{
    if (!fileDocumentPending_)
        return;
    OperationGate::Hold hold(gate_);
    const QDeadlineTimer deadline(answerBound_);
    while (fileDocumentPending_) {
        if (deadline.hasExpired()) {
            // Waiting again on every later call would only repeat the delay.
            fileDocumentPending_ = false;
            throw BrowserError("The page did not finish loading in time");
        }
        QEventLoop loop;
        connect(page(), &QWebEnginePage::loadingChanged, &loop, &QEventLoop::quit);
        QTimer::singleShot(static_cast<int>(deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

QVariant WebBrowser::runInOwnWorld(const QString& script)
{
    struct Answer {
        bool arrived = false;
        QVariant value;
        QPointer<QEventLoop> loop;
    };
    // The engine may answer after the bound has passed and this call has returned; the
    // answer then lands here and is dropped.
    const auto answer = std::make_shared<Answer>();
    OperationGate::Hold hold(gate_);
    QEventLoop loop;
    answer->loop = &loop;
    page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& value) {
        answer->arrived = true;
        answer->value = value;
        if (answer->loop)
            answer->loop->quit();
    });
    if (!answer->arrived) {
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(answerBound_);
        // The user's clicks and keys wait too: they must not land in the middle of this.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!answer->arrived)
        throw BrowserError("The browser did not answer in time");
    return answer->value;
}

WebBrowser::PageAnswer WebBrowser::readPage(const char* want)
{
    OperationGate::Hold hold(gate_);
    waitForFileDocument();
    if (!hasDocument_)
        return {};
    const QJsonObject request{{QStringLiteral("op"), QLatin1String(want)}};
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        const QVariant value = callPage(request);
        const QVariantMap fields = value.toMap();
        // No answer at all: the document went away while it was being read.
        if (!fields.contains(QStringLiteral("html")))
            continue;
        PageAnswer result;
        result.html = fields.value(QStringLiteral("html")).toBool();
        result.url = fields.value(QStringLiteral("url")).toString();
        result.text = fields.value(QStringLiteral("text")).toString();
        return result;
    }
    throw BrowserError("The page changed while it was being read");
}

std::string WebBrowser::documentText()
{
    return snapshot().text;
}

std::string WebBrowser::documentUrl()
{
    const PageAnswer answer = readPage("url");
    return PageSnapshot{{}, answer.html ? std::optional(toUtf8(answer.url)) : std::nullopt}.address();
}

QVariant WebBrowser::callPage(const QJsonObject& request)
{
    const QString argument = jsonArgument(request);
    const QVariant answer = runInOwnWorld(QStringLiteral("typeof ") + kPageScriptName +
                                          QStringLiteral(" === 'function' ? ") + kPageScriptName + QLatin1Char('(') +
                                          argument + QStringLiteral(") : '") + kNoPageScript + QLatin1Char('\''));
    if (answer.toString() != kNoPageScript)
        return answer;
    // A document the engine gave no scripts to (one it made itself): the whole script.
    return runInOwnWorld(QLatin1Char('(') + pageScript_ + QStringLiteral(")(") + argument + QLatin1Char(')'));
}

PageSnapshot WebBrowser::snapshot()
{
    const PageAnswer answer = readPage("text");
    if (!answer.html)
        return {};
    return {toUtf8(answer.text), toUtf8(answer.url)};
}

bool WebBrowser::clickElementById(std::string_view id)
{
    OperationGate::Hold hold(gate_);
    waitForFileDocument();
    // A page that went away before answering clicked nothing.
    return callPage({{QStringLiteral("op"), QStringLiteral("click")}, {QStringLiteral("id"), fromUtf8(id)}}).toBool();
}

checking::TickReport WebBrowser::tickAndPress(std::span<const checking::TickRequest> requests, std::string_view button,
                                              std::string_view messageIdPrefix)
{
    OperationGate::Hold hold(gate_);
    waitForFileDocument();
    QJsonArray ticks;
    for (const checking::TickRequest& request : requests)
        ticks.append(QJsonObject{{QStringLiteral("id"), fromUtf8(request.checkboxId)},
                                 {QStringLiteral("row"), fromUtf8(request.row)}});
    const QVariantMap answer = callPage({{QStringLiteral("op"), QStringLiteral("tick")},
                                         {QStringLiteral("ticks"), ticks},
                                         {QStringLiteral("press"), fromUtf8(button)},
                                         {QStringLiteral("messageIdPrefix"), fromUtf8(messageIdPrefix)}})
                                   .toMap();
    const QVariantList states = answer.value(QStringLiteral("states")).toList();
    // No answer at all: the document went away, and what it had ticked went with it.
    if (states.size() != static_cast<qsizetype>(requests.size()))
        throw BrowserError(kNoAnswer);
    checking::TickReport report;
    for (const QVariant& state : states)
        report.states.push_back(tickState(state.toString()));
    report.strayTicked = utf8List(answer.value(QStringLiteral("stray")));
    report.straySelections = utf8List(answer.value(QStringLiteral("fields")));
    report.unseenParts = utf8List(answer.value(QStringLiteral("unseen")));
    report.pressed = answer.value(QStringLiteral("pressed")).toBool();
    return report;
}

LayoutPageRead WebBrowser::readThroughLayouts(std::span<const mailpage::SiteLayout> layouts)
{
    OperationGate::Hold hold(gate_);
    waitForFileDocument();
    if (!hasDocument_)
        return {};
    QJsonArray described;
    for (const mailpage::SiteLayout& layout : layouts)
        described.append(layoutRequest(layout));
    const QJsonObject request{{QStringLiteral("op"), QStringLiteral("layouts")},
                              {QStringLiteral("layouts"), described}};
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        const QVariantMap fields = callPage(request).toMap();
        // No answer at all: the document went away while it was being read.
        if (!fields.contains(QStringLiteral("html")))
            continue;
        LayoutPageRead read;
        if (!fields.value(QStringLiteral("html")).toBool())
            return read;
        read.url = toUtf8(fields.value(QStringLiteral("url")).toString());
        const QString state = fields.value(QStringLiteral("state")).toString();
        const qsizetype index = fields.value(QStringLiteral("layout")).toLongLong();
        if (index < 0 || static_cast<std::size_t>(index) >= layouts.size())
            return read;
        read.layout = static_cast<std::size_t>(index);
        if (state == QLatin1String("signed-out")) {
            read.state = LayoutPageRead::State::SignedOut;
        } else if (state == QLatin1String("inbox")) {
            read.state = LayoutPageRead::State::Inbox;
            read.listBusy = fields.value(QStringLiteral("busy")).toBool();
            for (const QVariant& row : fields.value(QStringLiteral("rows")).toList()) {
                const QVariantMap texts = row.toMap();
                read.rows.push_back({toUtf8(texts.value(QStringLiteral("identity")).toString()),
                                     toUtf8(texts.value(QStringLiteral("title")).toString()),
                                     toUtf8(texts.value(QStringLiteral("sender")).toString()),
                                     toUtf8(texts.value(QStringLiteral("senderAddress")).toString())});
            }
        } else {
            read.layout = 0;
        }
        return read;
    }
    throw BrowserError("The page changed while it was being read");
}

bool WebBrowser::clickFirstMatch(std::string_view selector)
{
    OperationGate::Hold hold(gate_);
    waitForFileDocument();
    // A page that went away before answering clicked nothing.
    return callPage({{QStringLiteral("op"), QStringLiteral("clickSelector")},
                     {QStringLiteral("selector"), fromUtf8(selector)}})
        .toBool();
}

checking::RowSelectReport WebBrowser::selectRowsAndPress(const mailpage::SiteLayout& layout,
                                                         std::span<const checking::RowSelectRequest> requests)
{
    checking::RowSelectReport report;
    // Nothing asked for: the page's selection stays as the user left it.
    if (requests.empty())
        return report;
    OperationGate::Hold hold(gate_);
    waitForFileDocument();
    QJsonArray rows;
    for (const checking::RowSelectRequest& request : requests)
        rows.append(QJsonObject{{QStringLiteral("identity"), fromUtf8(request.identity)},
                                {QStringLiteral("title"), fromUtf8(request.title)},
                                {QStringLiteral("sender"), fromUtf8(request.sender)}});
    const QJsonObject described = layoutRequest(layout);
    const bool tellsOutcome = layout.tellsDeleteOutcome();
    if (tellsOutcome)
        awaitNoConfirmation(described);
    const QVariantMap answer = callPage({{QStringLiteral("op"), QStringLiteral("select")},
                                         {QStringLiteral("layout"), described},
                                         {QStringLiteral("rows"), rows}})
                                   .toMap();
    const QVariantList states = answer.value(QStringLiteral("states")).toList();
    // No answer at all: the document went away, and what it had selected went with it.
    if (states.size() != static_cast<qsizetype>(requests.size()))
        throw BrowserError(kNoAnswer);
    for (const QVariant& state : states)
        report.states.push_back(rowSelectState(state.toString()));
    report.straySelected = utf8List(answer.value(QStringLiteral("stray")));
    report.pressed = answer.value(QStringLiteral("pressed")).toBool();
    report.notPressedBecause = toUtf8(answer.value(QStringLiteral("notPressedBecause")).toString());
    report.removed = utf8List(answer.value(QStringLiteral("removed")));
    if (report.pressed && tellsOutcome)
        report.deleteOutcome = awaitDeleteOutcome(described);
    if (answer.value(QStringLiteral("mustClear")).toBool()) {
        // Nothing is left selected for the user's next press: the rows selected a moment ago
        // are let go once a second gesture on them is no double click.
        pause(kDoubleClickPause);
        try {
            callPage({{QStringLiteral("op"), QStringLiteral("clear")}, {QStringLiteral("layout"), described}});
        } catch (const BrowserError&) {
            // The page went away, and its selection with it; the report stands.
        }
    }
    return report;
}

void WebBrowser::awaitNoConfirmation(const QJsonObject& layout)
{
    const QDeadlineTimer deadline(deleteOutcomeBound_);
    const QJsonObject request{{QStringLiteral("op"), QStringLiteral("confirmationShown")},
                              {QStringLiteral("layout"), layout}};
    // A site may show its confirmation of a delete only once while it is shown: the next
    // delete's could not be told from the last one's. Past the bound the delete goes ahead,
    // and is counted only if a confirmation of its own shows all the same.
    while (callPage(request).toBool() && !deadline.hasExpired())
        pause(kOutcomePoll);
}

checking::DeleteOutcome WebBrowser::awaitDeleteOutcome(const QJsonObject& layout)
{
    const QDeadlineTimer deadline(deleteOutcomeBound_);
    const QJsonObject request{{QStringLiteral("op"), QStringLiteral("deleteOutcome")},
                              {QStringLiteral("layout"), layout}};
    try {
        for (;;) {
            const QString told = callPage(request).toString();
            if (told != QLatin1String("waiting"))
                return deleteOutcome(told);
            if (deadline.hasExpired())
                return checking::DeleteOutcome::NoAnswer;
            pause(kOutcomePoll);
        }
    } catch (const BrowserError&) {
        // The press was made: the report stands, with nothing confirmed.
        return checking::DeleteOutcome::NoAnswer;
    }
}

void WebBrowser::setWatchedLayouts(std::vector<mailpage::SiteLayout> layouts)
{
    watchedLayouts_ = std::move(layouts);
}

void WebBrowser::navigate(std::string_view address)
{
    const QString text = fromUtf8(address).trimmed();
    if (text.isEmpty())
        return;
    const QUrl target = QUrl::fromUserInput(text);
    if (!target.isValid())
        throw BrowserError("Invalid address");
    // A file's document that has not shown yet is replaced by this load.
    fileDocumentPending_ = false;
    load(target);
}

void WebBrowser::loadDocumentFromFile(const std::string& path)
{
    std::optional<ReadResult> file;
    try {
        file = readWholeFile(path, ReadAccess::ReadOnly);
        if (!file)
            throwFileError(ENOENT);
        if (file->errnoValue)
            throwFileError(*file->errnoValue);
    } catch (const IoError& error) {
        // The browser's callers hear of its failures in one way, whatever their cause.
        throw BrowserError(error.what());
    }
    const QByteArray bytes(file->bytes.data(), static_cast<qsizetype>(file->bytes.size()));

    const QString type = QStringLiteral("text/html;charset=UTF-8");
    // The engine takes content as one data address and shows nothing when that address
    // passes its length limit; refuse such a file here, while the page before it stays.
    const qsizetype addressLength = static_cast<qsizetype>(sizeof "data:" - 1) + type.size() + 1 +
                                    bytes.toPercentEncoding().size();
    if (addressLength > kContentAddressLimit)
        throw BrowserError("The page is too large to show");

    fileDocumentPending_ = true;
    // The bytes become a blank document's content, so the page's address is about:blank and
    // its links to web addresses work (a file:// page could not reach the web).
    setContent(bytes, type, QUrl(QStringLiteral("about:blank")));
}

void WebBrowser::goBack()
{
    if (!history()->canGoBack())
        throw BrowserError("There is no earlier page");
    fileDocumentPending_ = false;
    back();
}

void WebBrowser::goForward()
{
    if (!history()->canGoForward())
        throw BrowserError("There is no later page");
    fileDocumentPending_ = false;
    forward();
}

void WebBrowser::stop()
{
    // A file's document that is stopped before it shows would otherwise be waited for.
    fileDocumentPending_ = false;
    QWebEngineView::stop();
}

} // namespace quellix::browser
