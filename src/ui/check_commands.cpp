// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/check_commands.h"

#include "browser/web_browser.h"
#include "checking/check_pass.h"
#include "checking/day_counters.h"
#include "checking/layout_check_pass.h"
#include "checking/spam_log.h"
#include "mail/account_checks.h"
#include "mailpage/classic_controls.h"
#include "mailpage/page_address.h"
#include "ui/harvest_pane_view.h"
#include "ui/icon_set.h"
#include "ui/interval_dialog.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/unknown_rows.h"

#include <QAction>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <utility>

namespace quellix::ui {
namespace {

// How long a press of the page's buttons may take to bring its page load; a page that ignores
// the press holds the loop up no longer than this.
constexpr std::chrono::seconds kPressedLoadBound{10};

// The panes of unknown senders and titles across the top of the window.
class WindowPanes : public checking::HarvestPanes {
public:
    explicit WindowPanes(MainWindow& window) : window_(window) {}

    void clear() override
    {
        window_.sendersPane().clear();
        window_.titlesPane().clear();
    }

    // A row the panes show already, from this page or a mail account's pass, is not added twice.
    void appendRow(const std::string& sender, const std::string& title, const std::string& senderAddress) override
    {
        appendUnknownRow(window_.sendersPane(), window_.titlesPane(), sender, title, senderAddress);
    }

private:
    MainWindow& window_;
};

} // namespace

// Runs one handler of the commands on a timer turn of its own, with the operation gate free.
// The engine pumps its work, and so answers the page reads and clicks of a check, only while
// the wait for it runs from such a turn: not inside the engine's own report of a load, and not
// inside a posted event. Requests made before the turn comes are one, as the system's timer
// messages are.
class CheckCommands::HandlerTurn {
public:
    HandlerTurn(browser::OperationGate& gate, std::function<void()> handler) : gate_(gate), handler_(std::move(handler))
    {
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { onTurn(); });
    }

    void request() { timer_.start(); }

private:
    void onTurn()
    {
        if (gate_.isHeld()) {
            // After the work in hand, and again from a turn of its own.
            gate_.deliver([timer = QPointer<QTimer>(&timer_)] {
                if (timer)
                    timer->start();
            });
            return;
        }
        handler_();
    }

    browser::OperationGate& gate_;
    std::function<void()> handler_;
    QTimer timer_;
};

CheckCommands::CheckCommands(MainWindow& window, DialogOnFirstUse<IntervalDialog> dialog, int millisecondsPerMinute,
                             browser::BrowserHost* pages, mail::AccountChecks* accounts)
    : window_(window), dialog_(std::move(dialog)), pages_(pages != nullptr ? *pages : window.browser()),
      millisecondsPerMinute_(millisecondsPerMinute), startCheck_(*window.actions().startLoop),
      stopCheck_(*window.actions().stopLoop), accounts_(accounts), listsNotRead_(window), loopStatus_(window.clock()),
      resultPanel_(window), loopStatusView_(window),
      pageLoadTurn_(std::make_unique<HandlerTurn>(window.gate(), [this] { onPageLoaded(); })),
      // A tick that waited while its timer was switched off is dropped.
      loopTurn_(std::make_unique<HandlerTurn>(window.gate(),
                                              [this] {
                                                  if (window_.loopTimer().isActive())
                                                      onLoopTick();
                                              })),
      countdownTurn_(std::make_unique<HandlerTurn>(window.gate(), [this] {
          if (window_.countdownTimer().isActive())
              onCountdownTick();
      }))
{
    window_.countdownTimer().setInterval(std::max(1, millisecondsPerMinute_ / 60));

    connect(window_.actions().run, &QAction::triggered, this, &CheckCommands::runCheck);
    connect(&startCheck_, &QAction::triggered, this, &CheckCommands::startLoop);
    connect(&stopCheck_, &QAction::triggered, this, &CheckCommands::stopLoop);
    connect(window_.actions().refresh, &QAction::triggered, this, &CheckCommands::refreshPage);
    connect(&window_.loopTimer(), &QTimer::timeout, this, [this] { loopTurn_->request(); });
    connect(&window_.countdownTimer(), &QTimer::timeout, this, [this] { countdownTurn_->request(); });
    connect(&window_.browser(), &browser::WebBrowser::documentComplete, this, [this] { pageLoadTurn_->request(); });
    // A site that changes its list in place loads no page after a delete or a check for new
    // mail: the list settling stands for that load.
    window_.browser().setWatchedLayouts(window_.siteLayouts());
    connect(&window_.browser(), &browser::WebBrowser::listSettled, this, [this] { pageLoadTurn_->request(); });
    if (accounts_ != nullptr)
        connect(accounts_, &mail::AccountChecks::loopPassWorked, this, [this](std::size_t spamMoved) {
            // A loop away from the inbox checks the accounts alone: their passes are its checks.
            if (!startCheck_.isChecked() || loopPressesPage_)
                return;
            const bool troubleBegan = loopStatus_.checkDone(spamMoved, false);
            loopStatusView_.show(loopStatus_, troubleBegan);
        });
}

CheckCommands::~CheckCommands() = default;

template <typename Body>
void CheckCommands::reportingErrors(Body&& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        showErrorBox(&window_, QString::fromUtf8(error.what()));
    }
}

QString CheckCommands::notInboxText()
{
    return tr("You are not in the Yahoo classic inbox, not the Yahoo beta inbox !");
}

bool CheckCommands::isInboxPage()
{
    if (mailpage::isInboxAddress(pages_.documentUrl()))
        return true;
    const browser::LayoutPageRead read = readThroughLayouts();
    return read.state == browser::LayoutPageRead::State::Inbox && layoutOf(read) != nullptr;
}

browser::LayoutPageRead CheckCommands::readThroughLayouts()
{
    if (window_.siteLayouts().empty())
        return {};
    return pages_.readThroughLayouts(window_.siteLayouts());
}

const mailpage::SiteLayout* CheckCommands::layoutOf(const browser::LayoutPageRead& read) const
{
    return read.recognisedLayout(window_.siteLayouts());
}

bool CheckCommands::pressCheckMail(const browser::LayoutPageRead& read)
{
    const mailpage::SiteLayout* layout = layoutOf(read);
    if (layout != nullptr && read.state == browser::LayoutPageRead::State::Inbox)
        return !layout->checkMailControl.empty() && pages_.clickFirstMatch(layout->checkMailControl);
    return pages_.clickElementById(layout_.checkMailControlId);
}

void CheckCommands::tellSignedOut()
{
    resultPanel_.showSignedOut();
    loopStatusView_.show(loopStatus_, loopStatus_.signedOut());
}

bool CheckCommands::anyAccount() const
{
    return accounts_ != nullptr && accounts_->anyAccount();
}

CheckCommands::CheckResult CheckCommands::checkPage(const browser::PageSnapshot& page,
                                                    checking::PartialMatch partialMatch)
{
    WindowPanes panes(window_);
    const checking::SpamLog log(window_.programFolder(), window_.clock());
    checking::DayCounters counters(window_.settings(), window_.clock());
    checking::CheckPassParts parts{pages_, panes, log, counters, [this] { window_.showDayCounts(); }, layout_};
    const checking::CheckPassOutcome outcome = checking::runCheckPass(page.text, window_.currentRuleLists(),
                                                                      partialMatch, parts);
    if (outcome.deletePressed)
        awaitPageLoad();
    // The ticked spam is gone only once the delete button was pressed.
    const CheckResult result{outcome.problemReport(log.filePath()), outcome.deletePressed ? outcome.tickedCount : 0,
                             outcome.readCount, outcome.unknownCount};
    // An inbox by its address with no message and none of the classic controls is a site
    // the program has no layout for, not an empty inbox.
    if (result.read == 0 && !mailpage::hasInboxControls(page.text, layout_))
        resultPanel_.showUnreadable(page.address());
    else
        resultPanel_.showCounts(result.read, result.spamDeleted, result.unknown);
    return result;
}

CheckCommands::CheckResult CheckCommands::checkLayoutPage(const browser::LayoutPageRead& read,
                                                          const mailpage::SiteLayout& layout,
                                                          checking::PartialMatch partialMatch)
{
    WindowPanes panes(window_);
    const checking::SpamLog log(window_.programFolder(), window_.clock());
    checking::DayCounters counters(window_.settings(), window_.clock());
    checking::CheckPassParts parts{pages_, panes, log, counters, [this] { window_.showDayCounts(); }};
    const checking::LayoutPassOutcome outcome =
        checking::runLayoutCheckPass(read.rows, layout, window_.currentRuleLists(), partialMatch, parts);
    // A site that changes its list in place brings no page load after a delete; once it has
    // told how the delete went, the press already waited for all there is to wait for.
    if (outcome.deletePressed && !(layout.changesInPlace && layout.tellsDeleteOutcome()))
        awaitPageLoad();
    const CheckResult result{outcome.problemReport(log.filePath()), outcome.deletedCount, outcome.readCount,
                             outcome.unknownCount};
    resultPanel_.showCounts(result.read, result.spamDeleted, result.unknown);
    return result;
}

void CheckCommands::showLoopOff()
{
    window_.loopTimer().stop();
    startCheck_.setChecked(false);
    startCheck_.setIcon(pictureIcon(Picture::LoopStart));
    loopStatus_.loopStopped();
    loopStatusView_.show(loopStatus_, false);
}

void CheckCommands::loopStatusAfterCheck(const std::optional<CheckResult>& result)
{
    const bool troubleBegan = result ? loopStatus_.checkDone(result->spamDeleted, !result->problems.empty())
                                     : loopStatus_.checkDone(0, true);
    loopStatusView_.show(loopStatus_, troubleBegan);
}

void CheckCommands::awaitPageLoad()
{
    pageLoadAwaited_.setRemainingTime(kPressedLoadBound);
}

void CheckCommands::showProblems(const std::string& problems)
{
    if (!problems.empty())
        showErrorBox(&window_, QString::fromUtf8(problems.c_str()));
}

void CheckCommands::onPageLoaded()
{
    if (startCheck_.isChecked() && listsNotRead_.refusesPageLoadCheck()) {
        pageLoadAwaited_ = QDeadlineTimer();
        return; // the loop goes on, and the next load tries again
    }
    using State = browser::LayoutPageRead::State;
    bool checked = false;
    std::optional<CheckResult> result; // none when the check broke off
    reportingErrors([&] {
        {
            const browser::OperationGate::Hold hold(window_.gate());
            const browser::LayoutPageRead read = readThroughLayouts();
            const mailpage::SiteLayout* layout = layoutOf(read);
            // A list still loading is no page to check: its settling comes next, and is the
            // load a press waits for.
            if (layout != nullptr && read.state == State::Inbox && read.listBusy)
                return;
            pageLoadAwaited_ = QDeadlineTimer();
            if (layout != nullptr && read.state == State::SignedOut) {
                if (startCheck_.isChecked())
                    tellSignedOut();
                return; // the loop goes on, and presses nothing until the user signs in
            }
            std::optional<browser::PageSnapshot> page;
            if (layout == nullptr) {
                page = pages_.snapshot();
                if (!mailpage::isInboxAddress(page->address()))
                    return; // the loop, if on, goes on
            }
            if (!startCheck_.isChecked()) {
                showLoopOff(); // the inbox loaded with the loop off
            } else {
                checked = true;
                result = page ? checkPage(*page, checking::PartialMatch::EndsStage)
                              : checkLayoutPage(read, *layout, checking::PartialMatch::EndsStage);
                window_.showDayCounts();
            }
        }
        if (result)
            showProblems(result->problems);
    });
    if (checked)
        loopStatusAfterCheck(result);
}

void CheckCommands::runCheck()
{
    if (listsNotRead_.refusesCommand())
        return;
    bool checked = false;
    std::optional<CheckResult> result; // none when the check broke off
    reportingErrors([&] {
        {
            using State = browser::LayoutPageRead::State;
            const browser::OperationGate::Hold hold(window_.gate());
            const browser::LayoutPageRead read = readThroughLayouts();
            const mailpage::SiteLayout* layout = layoutOf(read);
            if (layout != nullptr) {
                window_.showDayCounts();
                if (read.state == State::SignedOut)
                    resultPanel_.showSignedOut();
                // A list still loading is left for the check its settling brings.
                if (read.state == State::Inbox && !read.listBusy) {
                    window_.sendersPane().headerItem()->setText(0, HarvestPaneView::sendersCaption());
                    checked = true;
                    result = checkLayoutPage(read, *layout, checking::PartialMatch::GivesWayToLater);
                }
            } else {
                const browser::PageSnapshot page = pages_.snapshot();
                window_.showDayCounts();
                if (mailpage::isInboxAddress(page.address())) {
                    window_.sendersPane().headerItem()->setText(0, HarvestPaneView::sendersCaption());
                    checked = true;
                    result = checkPage(page, checking::PartialMatch::GivesWayToLater);
                }
            }
        }
        if (result)
            showProblems(result->problems);
        // With mail accounts, "Run" away from the inbox checks the accounts alone.
        if (!isInboxPage() && !anyAccount())
            showNotice(&window_, notInboxText());
        window_.showDayCounts();
    });
    if (checked)
        loopStatusAfterCheck(result);
    if (accounts_ != nullptr)
        reportingErrors([this] { accounts_->run(); });
}

void CheckCommands::startLoop()
{
    if (listsNotRead_.refusesCommand()) {
        startCheck_.setChecked(false); // the loop stays off, as it was before the press
        return;
    }
    // The click has already put the button down or up; each test sees what the one before
    // it left, and asks for the page afresh.
    reportingErrors([this] {
        // With mail accounts the loop may run away from the inbox, for the accounts alone.
        const bool accounts = anyAccount();
        if (window_.currentRuleLists().spam.empty() && (isInboxPage() || accounts)) {
            showNotice(&window_, tr("You should add some spam titles before start process !"));
            startCheck_.setChecked(false);
        }
        if (startCheck_.isChecked() && (isInboxPage() || accounts)) {
            if (dialog_->exec() == IntervalDialog::kYes) {
                loopPressesPage_ = isInboxPage();
                accountsTickedRecently_ = QDeadlineTimer(); // the first tick checks the accounts
                window_.sendersPane().headerItem()->setText(0, HarvestPaneView::sendersCaption());
                startCheck_.setEnabled(false);
                stopCheck_.setEnabled(true);
                window_.loopTimer().setInterval(checking::kFirstPressMilliseconds);
                window_.loopTimer().start();
                loopStatus_.loopStarted();
                loopStatusView_.show(loopStatus_, false);
                // Also without accounts yet: one added while the loop runs joins it at its
                // next tick.
                if (accounts_ != nullptr)
                    accounts_->startLoop(dialog_->minutes());
            } else {
                startCheck_.setText(tr("Start Chk"));
                startCheck_.setChecked(false);
                stopCheck_.setEnabled(false);
                window_.loopTimer().stop();
            }
        }
        if (!isInboxPage() && !accounts) {
            showNotice(&window_, notInboxText());
            startCheck_.setIcon(pictureIcon(Picture::LoopStart));
            startCheck_.setText(tr("Start Chk"));
            startCheck_.setChecked(false);
            stopCheck_.setEnabled(false);
            window_.loopTimer().stop();
        }
    });
}

void CheckCommands::stopLoop()
{
    if (!startCheck_.isChecked())
        return;
    startCheck_.setChecked(false);
    startCheck_.setEnabled(true);
    stopCheck_.setEnabled(false);
    window_.loopTimer().stop();
    window_.countdownTimer().stop();
    window_.setStatusText(StatusPanel::Countdown, QString());
    loopStatus_.loopStopped();
    loopStatusView_.show(loopStatus_, false);
    if (accounts_ != nullptr)
        accounts_->stopLoop();
}

void CheckCommands::refreshPage()
{
    try {
        if (pressCheckMail(readThroughLayouts()))
            awaitPageLoad();
    } catch (const browser::BrowserError&) {
        // A page without the button, or one that fails to press it, is left as it is.
    }
}

void CheckCommands::tickAccounts()
{
    // The first tick of the loop may be followed by quick ones until the page can be pressed;
    // the accounts are asked once per interval all the same.
    if (accounts_ == nullptr || !accountsTickedRecently_.hasExpired())
        return;
    accountsTickedRecently_.setRemainingTime(dialog_->minutes() * millisecondsPerMinute_ / 2);
    accounts_->loopTick();
}

void CheckCommands::awaitNextTick()
{
    const int interval = dialog_->minutes() * millisecondsPerMinute_;
    if (window_.loopTimer().interval() != interval)
        window_.loopTimer().setInterval(interval);
    countdown_.restart(dialog_->minutes());
    if (!window_.countdownTimer().isActive())
        window_.countdownTimer().start();
}

void CheckCommands::onLoopTick()
{
    tickAccounts();
    if (!loopPressesPage_) {
        // The loop runs for the mail accounts alone: the page is left as it is.
        awaitNextTick();
        return;
    }
    // While the page loads, or the load an earlier press brought waits for its check, the
    // press waits for the next tick.
    if (pages_.isBusy() || !pageLoadAwaited_.hasExpired())
        return;
    try {
        const browser::LayoutPageRead read = readThroughLayouts();
        if (read.state == browser::LayoutPageRead::State::SignedOut && layoutOf(read) != nullptr) {
            tellSignedOut(); // the user is told once, not at every tick
            return;
        }
        // Without a press the timer keeps its interval and tries again at the next tick.
        if (!pressCheckMail(read)) {
            // Signed out, or on another page: the user is told once, not at every tick.
            loopStatusView_.show(loopStatus_, loopStatus_.pressMissed());
            return;
        }
    } catch (const browser::BrowserError&) {
        return; // the page did not answer: the next tick tries again
    }
    loopStatus_.pressed();
    loopStatusView_.show(loopStatus_, false);
    awaitPageLoad();
    awaitNextTick();
}

void CheckCommands::onCountdownTick()
{
    const checking::Countdown::Step step = countdown_.tick();
    window_.setStatusText(StatusPanel::Countdown, QString::fromStdString(step.text));
    if (step.finished) {
        window_.setStatusText(StatusPanel::Countdown, QString());
        window_.countdownTimer().stop();
    }
}

} // namespace quellix::ui
