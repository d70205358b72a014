// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browser/browser_host.h"
#include "checking/check_loop.h"
#include "checking/classification.h"
#include "checking/loop_status.h"
#include "mailpage/inbox_layout.h"
#include "ui/check_result_panel.h"
#include "ui/dialog_on_first_use.h"
#include "ui/interval_dialog.h"
#include "ui/lists_not_read_refusal.h"
#include "ui/loop_status_view.h"

#include <QDeadlineTimer>
#include <QObject>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

class QAction;

namespace quellix::mail {
class AccountChecks;
}

namespace quellix::ui {

class MainWindow;

// Checking the inbox for spam: "Run" checks the page shown now; "Start Chk" starts the loop
// that presses the page's check-mail button every N minutes, and while it is down every
// completed load of the inbox is checked; "Stop Chk" ends the loop; "Refresh" presses the
// check-mail button once. Made once, it wires itself to the window's buttons, its two timers
// and its browser.
//
// A check holds the window's operation gate from reading the page to its last click. A page
// load or a timer tick is handled on a turn of its own once the gate is free, so never in the
// middle of a check; a tick that is waiting is not doubled by later ones, and is dropped when
// its timer was switched off meanwhile. After a press of the page's check-mail or delete
// button the loop presses again only once the page load it brings has been handled (or, when
// none comes, after a bound): the engine starts that load a moment after the click and reports
// it a moment after it ends, and a press in between would replace the page that is being
// deleted from or checked. Problems are shown in the error box; none leaves a handler. What
// the loop does, and when it is stuck, shows in the tray icon and the status bar.
//
// A page that one of the window's site layouts recognises as its inbox is read through that
// layout and checked row by row; the page's own changes of its list (its list settling) count
// as page loads, and the loop presses the layout's check-mail control. A list still loading is
// not checked: its settling brings the check. A page of a layout's site that asks the user to
// sign in again is told once. Every other page is checked as the classic inbox. After each
// check the status bar says what it read, deleted and did not know.
//
// With mail accounts, "Run" checks the page when it is an inbox and then each account's whole
// mailbox; the loop checks the accounts at each of its ticks, and runs for the accounts alone
// when it is started away from the inbox (the page is then neither pressed nor missed).
class CheckCommands : public QObject {
    Q_OBJECT

public:
    // `millisecondsPerMinute` (at most 60000): how long one minute of the loop lasts; one
    // second of its countdown is a sixtieth of it. Tests shorten it. `pages`: the browser the
    // commands read and click; the window's own when none is given. `accounts`: the checks of
    // the mail accounts; without them the commands check the page alone.
    CheckCommands(MainWindow& window, DialogOnFirstUse<IntervalDialog> dialog,
                  int millisecondsPerMinute = checking::kMillisecondsPerMinute, browser::BrowserHost* pages = nullptr,
                  mail::AccountChecks* accounts = nullptr);
    ~CheckCommands() override;

    void runCheck();    // "Run"
    void startLoop();   // "Start Chk"
    void stopLoop();    // "Stop Chk"
    void refreshPage(); // "Refresh"
    void onLoopTick();
    void onCountdownTick();
    // The browser's top-level document finished loading, or the list of a layout's inbox
    // settled after a change.
    void onPageLoaded();

private:
    bool isInboxPage();
    bool anyAccount() const;
    // A tick of the loop asks the accounts for a pass: the first tick, then one per interval.
    void tickAccounts();
    // The loop's interval and countdown, from a tick that did the loop's work.
    void awaitNextTick();
    static QString notInboxText();
    struct CheckResult {
        std::string problems; // the text of the problems the check met, empty when none
        std::size_t spamDeleted = 0;
        std::size_t read = 0;
        std::size_t unknown = 0;
    };
    // The page read through the window's site layouts; unrecognised, without asking the page,
    // when the window knows none.
    browser::LayoutPageRead readThroughLayouts();
    // The layout that recognised `read`, if any.
    const mailpage::SiteLayout* layoutOf(const browser::LayoutPageRead& read) const;
    // One check of the classic inbox page `page`.
    CheckResult checkPage(const browser::PageSnapshot& page, checking::PartialMatch partialMatch);
    // One check of the rows of an inbox read through `layout`.
    CheckResult checkLayoutPage(const browser::LayoutPageRead& read, const mailpage::SiteLayout& layout,
                                checking::PartialMatch partialMatch);
    // Presses the check-mail control of the page shown: the layout's on a layout's inbox, the
    // classic one otherwise. False when the page has none; throws BrowserError.
    bool pressCheckMail(const browser::LayoutPageRead& read);
    // The page asks the user to sign in again.
    void tellSignedOut();
    // The loop's controls show it off, as an inbox loaded while it was off.
    void showLoopOff();
    // A check ended; none when it broke off.
    void loopStatusAfterCheck(const std::optional<CheckResult>& result);
    // A button of the page was pressed that may bring a page load.
    void awaitPageLoad();
    void showProblems(const std::string& problems);
    template <typename Body>
    void reportingErrors(Body&& body);

    MainWindow& window_;
    DialogOnFirstUse<IntervalDialog> dialog_;
    browser::BrowserHost& pages_;
    // How the page names its controls and message boxes.
    const mailpage::InboxLayout& layout_ = mailpage::classicLayout();
    int millisecondsPerMinute_;
    QAction& startCheck_; // "Start Chk": down while the loop is on
    QAction& stopCheck_;  // "Stop Chk"
    mail::AccountChecks* accounts_;
    // The loop presses the page's check-mail button: it was started on the inbox. A loop
    // started elsewhere runs for the mail accounts alone.
    bool loopPressesPage_ = true;
    // Running from an account tick until the loop's next interval is near.
    QDeadlineTimer accountsTickedRecently_;
    ListsNotReadRefusal listsNotRead_;
    checking::Countdown countdown_;
    checking::LoopStatus loopStatus_;
    CheckResultPanel resultPanel_;
    LoopStatusView loopStatusView_;
    // Running from a press of the page's buttons until the page load handler runs next;
    // expired when no such load is awaited.
    QDeadlineTimer pageLoadAwaited_;
    class HandlerTurn;
    std::unique_ptr<HandlerTurn> pageLoadTurn_;
    std::unique_ptr<HandlerTurn> loopTurn_;
    std::unique_ptr<HandlerTurn> countdownTurn_;
};

} // namespace quellix::ui
