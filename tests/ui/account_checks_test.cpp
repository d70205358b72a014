// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of a mail account from the main window's commands, against a real Dovecot on
// loopback: "Run", the loop with its progress, IDLE, a server that goes away, and the exit.
#include "mail/account_checks.h"

#include "browser/operation_gate.h"
#include "checking/test_clock.h"
#include "imap/account_address.h"
#include "mail/account_passwords.h"
#include "mail/account_store.h"
#include "mail/account_test_run.h"
#include "mail/session_options.h"
#include "support/browser_host_stub.h"
#include "support/cutting_relay.h"
#include "support/dialog_answers.h"
#include "support/dovecot_server.h"
#include "support/event_loop.h"
#include "support/file_bytes.h"
#include "support/glewlwyd_server.h"
#include "support/inbox_page_text.h"
#include "support/loopback_http.h"
#include "support/loopback_port.h"
#include "support/main_window_readers.h"
#include "support/password_prompt_watch.h"
#include "support/recording_desktop.h"
#include "support/silent_listener.h"
#include "support/temp_folder.h"
#include "support/window_controls.h"
#include "ui/check_commands.h"
#include "ui/desktop_notices.h"
#include "ui/harvest_pane_view.h"
#include "ui/interval_dialog.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/object_names.h"
#include "ui/window_account_host.h"

#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quellix::ui {
namespace {

namespace names = object_names;

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

using Rows = test::PaneRows;

const QString kNotInbox = "You are not in the Yahoo classic inbox, not the Yahoo beta inbox !";

std::string mailFrom(const std::string& from, const std::string& subject)
{
    return "From: " + from + "\r\nTo: tester@example.org\r\nSubject: " + subject + "\r\n\r\nHello.\r\n";
}

// A page with no messages unless the test gives it some, another page than the inbox unless
// the test says so, that notes every click, so that a test sees whether the page was left alone.
class EmptyPage : public test::BrowserHostStub {
public:
    std::string url = "http://mail.example/ym/Compose";
    std::string text;
    std::vector<std::string> clicks;
    std::string documentText() override { return text; }
    std::string documentUrl() override { return url; }
    bool clickElementById(std::string_view id) override
    {
        clicks.emplace_back(id);
        return false;
    }
};

// Answers the password prompts the commands open, one answer per prompt in order: a password
// is typed and accepted, none cancels. `asked` counts the prompts.
class PasswordAnswers {
public:
    std::deque<std::optional<std::string>> answers;
    int asked = 0;

private:
    void answer(QInputDialog& prompt)
    {
        ++asked;
        if (answers.empty() || !answers.front()) {
            if (!answers.empty())
                answers.pop_front();
            prompt.reject();
            return;
        }
        prompt.setTextValue(QString::fromStdString(*answers.front()));
        answers.pop_front();
        prompt.accept();
    }

    test::PasswordPromptWatch watch_{[this](QInputDialog& prompt) { answer(prompt); }, 20ms};
};

class AccountChecksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = test::DovecotServer::unavailable(); !why.empty())
            GTEST_SKIP() << why;
        setMessageBoxInterceptor([this](const ShownBox& box) { boxes.push_back(box); });
        setDesktopNoticeInterceptor([this](const QString& text) { notices.push_back(text); });
        server = std::make_unique<test::DovecotServer>();
    }
    void TearDown() override
    {
        commands.reset();
        accounts.reset();
        host.reset();
        dialog.reset();
        window.reset();
        setQuestionAnswerer({});
        setDesktopNoticeInterceptor({});
        setMessageBoxInterceptor({});
    }

    // The window and its commands, one minute of the loop lasting `millisecondsPerMinute`,
    // with one account on the server (its password kept unless `withPassword` is false).
    void start(int millisecondsPerMinute, bool withAccount = true, bool withPassword = true,
               imap::Security security = imap::Security::Plain)
    {
        MainWindowSetup setup;
        setup.programFolder = folder.path();
        setup.settings = &settings;
        setup.autostart = Autostart(folder.file("autostart"));
        setup.clock = clock.clock();
        // No start page: the window's own browser loads nothing.
        window = std::make_unique<MainWindow>(std::move(setup));
        boxes.clear();
        dialog = std::make_unique<IntervalDialog>(settings);
        host = std::make_unique<WindowAccountHost>(*window, desktop);
        accounts = std::make_unique<mail::AccountChecks>(*host, *host, passwords, millisecondsPerMinute);
        QObject::connect(accounts.get(), &mail::AccountChecks::passEnded, [this] { ++passes; });
        commands = std::make_unique<CheckCommands>(*window, *dialog, millisecondsPerMinute, &page, accounts.get());
        window->ruleBook().append(RuleListId::Spam, {{"cheap", false}});
        window->ruleBook().append(RuleListId::Spam, {{"pills", false}});
        window->ruleBook().append(RuleListId::Friends, {{"Ann Lee", true}});
        if (withAccount)
            addAccount(security, "INBOX", withPassword);
    }

    // Keeps an account of the server's user for `mailbox` (its password too, unless
    // `withPassword` is false) and makes it the test's account; reached on `port` when it is
    // given (a relay's), else on the server's port for the security.
    void addAccount(imap::Security security, const std::string& mailbox, bool withPassword = true,
                    std::uint16_t port = 0)
    {
        imap::AccountAddress address;
        address.security = security;
        address.user = server->options().user;
        address.host = "127.0.0.1";
        address.port = port != 0 ? port : security == imap::Security::Tls ? server->tlsPort() : server->port();
        address.mailbox = mailbox;
        accountId = mail::AccountStore(settings).add(address, {}).id;
        if (withPassword)
            passwords.setPassword(accountId, server->options().password);
    }

    std::optional<mail::AccountProgress> progress() { return mail::AccountStore(settings).progress(accountId); }
    std::uint32_t lastJudgedUid()
    {
        const auto kept = progress();
        return kept ? kept->lastJudgedUid : 0;
    }

    void clickRun() { test::toolButton(*window, names::kRunButton).click(); }
    // Clicks "Start Chk" and answers the interval dialog with OK and `minutes`.
    void startLoop(int minutes)
    {
        test::DialogAnswers answers{dialog.get()};
        answers.then([minutes](QDialog& shown) {
            shown.findChild<QSpinBox*>("SpinEdit1")->setValue(minutes);
            QTest::mouseClick(shown.findChild<QPushButton*>("Button1"), Qt::LeftButton);
        });
        test::toolButton(*window, names::kStartLoopButton).click();
    }
    void stopLoop() { test::toolButton(*window, names::kStopLoopButton).click(); }

    bool passesEnded()
    {
        return test::runUntil([this] { return !accounts->passesInHand(); }, 60s);
    }
    // Runs the window until `done`, for at most a minute: the longest wait between two turns of
    // its event loop, or nothing when `done` did not come.
    static std::optional<qint64> longestStallUntil(const std::function<bool()>& done)
    {
        QElapsedTimer sinceLastTurn;
        qint64 longestStall = 0;
        sinceLastTurn.start();
        if (!test::runUntil(
                [&] {
                    longestStall = std::max(longestStall, sinceLastTurn.restart());
                    return done();
                },
                60s))
            return std::nullopt;
        return longestStall;
    }

    Rows paneRows() { return test::paneRows(*window); }
    std::vector<QString> boxTexts() const { return test::boxTexts(boxes); }
    std::string logText() const { return test::readFileBytes(folder.file("log.txt")); }
    std::vector<std::string> logLines() const { return test::crlfLines(logText()); }
    // The status bar's icon of failing accounts, and what its tooltip says of them.
    QLabel& troubleIcon() { return test::controlNamed<QLabel>(*window, "AccountTroublePanel"); }
    QString troublePanel() { return troubleIcon().toolTip(); }
    // Each message of the mailbox by its Subject line.
    std::vector<std::string> subjects(const std::string& mailbox)
    {
        std::vector<std::string> found;
        for (const std::string& raw : server->messages(mailbox)) {
            // Up to the line's end, CR LF as the test wrote it or LF as Dovecot keeps what it
            // was handed.
            const std::size_t at = raw.find("Subject: ");
            std::string subject = raw.substr(at + 9, raw.find('\n', at) - at - 9);
            if (subject.ends_with('\r'))
                subject.pop_back();
            found.push_back(subject);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    std::unique_ptr<test::DovecotServer> server;
    test::TempFolder folder;
    SettingsStore settings{folder.file("config/settings.reg")};
    test::ManualClock clock{test::localTime(2026, 12, 15, 9, 30)};
    std::vector<ShownBox> boxes;
    std::vector<QString> notices;
    EmptyPage page;
    mail::AccountPasswords passwords;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<IntervalDialog> dialog;
    test::RecordingDesktop desktop;
    std::unique_ptr<WindowAccountHost> host;
    std::unique_ptr<mail::AccountChecks> accounts;
    std::unique_ptr<CheckCommands> commands;
    std::string accountId;
    // How many passes over the account have ended since start().
    int passes = 0;
};

// Two spam messages, one from a friend, two unknown; UIDs 1 to 5 in this order.
void addFiveMessages(test::DovecotServer& server)
{
    server.addMessage("INBOX", mailFrom("Eve <eve@example.org>", "Cheap pills"));
    server.addMessage("INBOX", mailFrom("Ann Lee <ann@example.org>", "Lunch"));
    server.addMessage("INBOX", mailFrom("Carl <carl@example.org>", "Holiday photos"));
    server.addMessage("INBOX", mailFrom("Bob <bob@example.org>", "Free pills"));
    server.addMessage("INBOX", mailFrom("Dana <dana@example.org>", "Budget"));
}

TEST_F(AccountChecksTest, RunMovesTheSpamToTheTrashLogsCountsAndShowsTheUnknown)
{
    addFiveMessages(*server);
    start(checking::kMillisecondsPerMinute);
    // The panes keep what they show; a row they show already is not added again.
    window->sendersPane().appendCaption("from before");
    window->titlesPane().appendCaption("from before");
    window->sendersPane().appendCaption("Carl");
    window->titlesPane().appendCaption("holiday photos");

    clickRun();
    ASSERT_TRUE(passesEnded());

    EXPECT_THAT(subjects("Trash"), ElementsAre("Cheap pills", "Free pills"));
    EXPECT_THAT(subjects("INBOX"), ElementsAre("Budget", "Holiday photos", "Lunch"));
    // Every decision once, newest first; as "Run" judges, a later partial match names the rule.
    EXPECT_THAT(logLines(), ElementsAre("Spam[12/15/2026]: Bob->free pills ||| Rule: spam_list=pills partial match",
                                        "NoSp[12/15/2026]: Ann Lee->lunch ||| Rule: Friends_list=Ann Lee perfect match",
                                        "Spam[12/15/2026]: Eve->cheap pills ||| Rule: spam_list=pills partial match"));
    EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 2");
    EXPECT_EQ(paneRows(), (Rows{{"from before", "from before"}, {"Carl", "holiday photos"}, {"Dana", "budget"}}));
    ASSERT_TRUE(progress());
    EXPECT_EQ(progress()->lastJudgedUid, 5U);
    // Away from the inbox, "Run" checks the account alone and says nothing of the page.
    EXPECT_THAT(page.clicks, IsEmpty());
    EXPECT_THAT(boxTexts(), IsEmpty());
    EXPECT_THAT(notices, IsEmpty());
    EXPECT_EQ(troublePanel(), "");

    // A second "Run" judges the whole mailbox again: the wanted mail stays, nothing more is
    // counted, and the unknown rows are not doubled.
    clickRun();
    ASSERT_TRUE(passesEnded());
    EXPECT_THAT(subjects("INBOX"), ElementsAre("Budget", "Holiday photos", "Lunch"));
    EXPECT_THAT(logLines(), SizeIs(4));
    EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 2");
    EXPECT_EQ(paneRows(), (Rows{{"from before", "from before"}, {"Carl", "holiday photos"}, {"Dana", "budget"}}));
}

TEST_F(AccountChecksTest, TheUnknownSendersShowTheirAddressWhereTheMailboxGaveOne)
{
    start(checking::kMillisecondsPerMinute);
    host->appendUnknown({{"Dana", "Budget", "dana@example.org"}, {"Carl", "Holiday photos"}});
    EXPECT_EQ(paneRows(), (Rows{{"Dana", "Budget"}, {"Carl", "Holiday photos"}}));
    EXPECT_EQ(window->sendersPane().topLevelItem(0)->text(0), "Dana <dana@example.org>");
    EXPECT_EQ(window->sendersPane().topLevelItem(1)->text(0), "Carl");
    window->sendersPane().topLevelItem(0)->setSelected(true);
    EXPECT_EQ(window->sendersPane().firstSelectedAddress(), "dana@example.org");
}

TEST_F(AccountChecksTest, AMailboxRemadeWhileABoxHoldsTheJudgingUpHasNothingMoved)
{
    server->addMessage("Archive", mailFrom("Eve <eve@example.org>", "Cheap pills"));
    server->addMessage("Archive", mailFrom("Ann Lee <ann@example.org>", "Lunch"));
    server->addMessage("Archive", mailFrom("Bob <bob@example.org>", "Free pills"));
    start(checking::kMillisecondsPerMinute, /*withAccount=*/false);
    addAccount(imap::Security::Plain, "Archive");

    {
        // A box open meanwhile (another account's certificate, say) holds the judging up, and
        // so the move; another mail program deletes the mailbox and makes it anew meanwhile.
        const browser::OperationGate::Hold box(window->gate());
        clickRun();
        ASSERT_TRUE(test::runUntil([this] { return server->clientCommands().find("UID FETCH") != std::string::npos; },
                                   60s));
        test::runFor(300ms);
        server->remakeMailbox("Archive");
        for (const char* subject : {"Contract", "Minutes", "Salary"})
            server->deliverMessage("Archive", mailFrom("Boss <boss@example.org>", subject));
    }
    ASSERT_TRUE(passesEnded());

    EXPECT_THAT(subjects("Archive"), ElementsAre("Contract", "Minutes", "Salary"));
    EXPECT_THAT(subjects("Trash"), IsEmpty());
    // What was judged is logged; nothing is counted, and the next pass judges the mailbox again.
    EXPECT_THAT(logLines(), SizeIs(3));
    EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 0");
    EXPECT_FALSE(progress());
    ASSERT_THAT(notices, SizeIs(1));
    EXPECT_THAT(notices[0].toStdString(), HasSubstr("2 judged spam messages were not moved"));
    EXPECT_THAT(troublePanel().toStdString(), HasSubstr("tester on 127.0.0.1"));
    EXPECT_THAT(boxTexts(), IsEmpty());

    // The next "Run" reads the new mailbox and keeps the wanted mail.
    clickRun();
    ASSERT_TRUE(passesEnded());
    EXPECT_THAT(subjects("Archive"), ElementsAre("Contract", "Minutes", "Salary"));
    EXPECT_THAT(subjects("Trash"), IsEmpty());
    EXPECT_EQ(troublePanel(), "");
}

TEST_F(AccountChecksTest, TestOfAStoredAccountWaitsForItsPassInHandAndLeavesItWhole)
{
    addFiveMessages(*server);
    start(checking::kMillisecondsPerMinute);
    mail::AccountTestRun testRun(accounts.get());
    std::vector<mail::AccountTestOutcome> outcomes;
    QObject::connect(&testRun, &mail::AccountTestRun::finished,
                     [&](const mail::AccountTestOutcome& outcome) { outcomes.push_back(outcome); });
    const mail::MailAccount account = mail::AccountStore(settings).accounts().at(0);
    {
        // A box holds the judging up while "Test" is pressed for the account under check.
        const browser::OperationGate::Hold box(window->gate());
        clickRun();
        ASSERT_TRUE(test::runUntil([this] { return server->clientCommands().find("UID FETCH") != std::string::npos; },
                                   60s));
        testRun.start(mail::sessionOptions(account, text::SecretText(server->options().password)), account.id);
        test::runFor(1s);
        // On the account's own thread, the test waits for the pass to move its spam.
        EXPECT_THAT(outcomes, IsEmpty());
        EXPECT_TRUE(testRun.running());
    }
    ASSERT_TRUE(test::runUntil([&] { return !outcomes.empty(); }, 60s));
    ASSERT_TRUE(passesEnded());
    EXPECT_FALSE(outcomes[0].failure) << outcomes[0].message;
    EXPECT_EQ(outcomes[0].description.mailbox, "INBOX");
    EXPECT_THAT(subjects("Trash"), ElementsAre("Cheap pills", "Free pills"));
    EXPECT_EQ(lastJudgedUid(), 5U);
    EXPECT_THAT(notices, IsEmpty());

    // A new account, not stored, is tested on a thread of its own.
    imap::AccountAddress other = account.address;
    other.mailbox = "Archive";
    testRun.start(mail::sessionOptions({{}, other, {}}, text::SecretText(server->options().password)));
    ASSERT_TRUE(test::runUntil([&] { return outcomes.size() == 2; }, 60s));
    EXPECT_EQ(outcomes[1].failure, imap::ImapFailure::Mailbox);
}

TEST_F(AccountChecksTest, AnAccountWhoseMailboxIsTheTrashIsRefusedAndToldOnce)
{
    server->addMessage("Trash", mailFrom("Eve <eve@example.org>", "Cheap pills"));
    start(200, /*withAccount=*/false);
    addAccount(imap::Security::Plain, "Trash");

    startLoop(1);
    ASSERT_TRUE(test::runUntil([this] { return passes >= 3; }, 60s));
    stopLoop();
    ASSERT_TRUE(passesEnded());
    EXPECT_THAT(subjects("Trash"), ElementsAre("Cheap pills"));
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 0");
    ASSERT_THAT(notices, SizeIs(1));
    EXPECT_THAT(notices[0].toStdString(), HasSubstr("\"Trash\" is the Trash of tester"));
    EXPECT_THAT(boxTexts(), IsEmpty());
}

TEST_F(AccountChecksTest, ASessionTheServerDroppedBetweenTwoRunsIsMadeAnewUntold)
{
    server->addMessage("INBOX", mailFrom("Ann Lee <ann@example.org>", "Lunch"));
    start(checking::kMillisecondsPerMinute);
    clickRun();
    ASSERT_TRUE(passesEnded());
    ASSERT_EQ(lastJudgedUid(), 1U);

    // The session kept from the first "Run" is gone with the server that served it.
    server->kill();
    server->start();
    server->addMessage("INBOX", mailFrom("Eve <eve@example.org>", "Cheap pills"));
    clickRun();
    ASSERT_TRUE(passesEnded());
    EXPECT_EQ(lastJudgedUid(), 2U);
    EXPECT_THAT(subjects("Trash"), ElementsAre("Cheap pills"));
    EXPECT_THAT(notices, IsEmpty());
    EXPECT_EQ(troublePanel(), "");
}

TEST_F(AccountChecksTest, OnTheInboxThePageIsCheckedAsBeforeBesideTheAccounts)
{
    addFiveMessages(*server);
    start(300);
    page.url = "http://mail.example/ym/ShowFolder?box=Inbox";
    window->sendersPane().appendCaption("from before");
    window->titlesPane().appendCaption("from before");

    // The page's check empties the panes, as it always did; the account's unknown follow.
    clickRun();
    ASSERT_TRUE(passesEnded());
    EXPECT_EQ(paneRows(), (Rows{{"Dana", "budget"}, {"Carl", "holiday photos"}}));
    EXPECT_THAT(subjects("Trash"), ElementsAre("Cheap pills", "Free pills"));

    // The loop presses the page's check-mail button and checks the account too.
    server->addMessage("INBOX", mailFrom("Eve <eve@example.org>", "Cheap pills again"));
    startLoop(1);
    ASSERT_TRUE(test::runUntil([this] { return lastJudgedUid() == 6; }, 60s));
    ASSERT_TRUE(test::runUntil([this] { return !page.clicks.empty(); }, 60s));
    EXPECT_EQ(page.clicks.front(), "checkmailbutton");
    EXPECT_THAT(boxTexts(), IsEmpty());
}

TEST_F(AccountChecksTest, AMessageThePanesShowAlreadyIsNotAddedAgainWhicheverSourceFoundIt)
{
    server->addMessage("INBOX", mailFrom("Dana <dana@example.org>", "Budget"));
    server->addMessage("INBOX", mailFrom("Carl <carl@example.org>", "Lunch"));
    start(checking::kMillisecondsPerMinute);
    page.url = "http://mail.example/ym/ShowFolder?box=Inbox";
    // The page shows the mailbox's message from Dana, twice, and another of hers.
    page.text = test::inboxPageText({{"Dana", "Budget"}, {"Dana", "BUDGET"}, {"Dana", "Quarterly figures"}});

    clickRun();
    ASSERT_TRUE(passesEnded());
    // Each message once, its sender beside its title; Dana takes the address her mail showed.
    EXPECT_EQ(paneRows(), (Rows{{"Dana", "budget"}, {"Dana", "quarterly figures"}, {"Carl", "lunch"}}));
    EXPECT_EQ(window->sendersPane().topLevelItem(0)->text(0), "Dana <dana@example.org>");

    // A pass away from the inbox finds the same again and adds nothing.
    page.url = "http://mail.example/ym/Compose";
    clickRun();
    ASSERT_TRUE(passesEnded());
    EXPECT_EQ(paneRows(), (Rows{{"Dana", "budget"}, {"Dana", "quarterly figures"}, {"Carl", "lunch"}}));
}

TEST_F(AccountChecksTest, WithoutAccountsRunAndStartAwayFromTheInboxOnlySayItIsNoInbox)
{
    start(checking::kMillisecondsPerMinute, false);
    clickRun();
    test::DialogAnswers none{dialog.get()};
    test::toolButton(*window, names::kStartLoopButton).click();
    EXPECT_THAT(boxTexts(), ElementsAre(kNotInbox, kNotInbox));
    EXPECT_FALSE(window->loopTimer().isActive());
    EXPECT_FALSE(accounts->passesInHand());
    EXPECT_EQ(logText(), "");
}

TEST_F(AccountChecksTest, TheLoopJudgesWhatArrivedSinceItsLastPassAndAllAfterANewUidValidity)
{
    server->addMessage("INBOX", mailFrom("Ann Lee <ann@example.org>", "Lunch"));
    server->addMessage("INBOX", mailFrom("Eve <eve@example.org>", "Cheap pills"));
    start(300); // a loop minute of 0.3 s
    startLoop(1);
    // Away from the inbox the loop runs for the account alone.
    EXPECT_TRUE(window->loopTimer().isActive());
    ASSERT_TRUE(test::runUntil([this] { return lastJudgedUid() == 2; }, 60s));
    // As a page load judges: the first partial match ends the stage.
    EXPECT_THAT(logLines(),
                ElementsAre("Spam[12/15/2026]: Eve->cheap pills ||| Rule: spam_list=cheap partial match",
                            "NoSp[12/15/2026]: Ann Lee->lunch ||| Rule: Friends_list=Ann Lee perfect match"));

    server->addMessage("INBOX", mailFrom("Bob <bob@example.org>", "Free pills"));
    server->addMessage("INBOX", mailFrom("Carl <carl@example.org>", "Holiday photos"));
    ASSERT_TRUE(test::runUntil([this] { return lastJudgedUid() == 4; }, 60s));
    test::runFor(1s); // more ticks: nothing is judged twice
    EXPECT_THAT(logLines(), ElementsAre("Spam[12/15/2026]: Eve->cheap pills ||| Rule: spam_list=cheap partial match",
                                        "NoSp[12/15/2026]: Ann Lee->lunch ||| Rule: Friends_list=Ann Lee perfect match",
                                        "Spam[12/15/2026]: Bob->free pills ||| Rule: spam_list=pills partial match"));
    EXPECT_THAT(subjects("Trash"), ElementsAre("Cheap pills", "Free pills"));
    EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 2");
    EXPECT_EQ(paneRows(), (Rows{{"Carl", "holiday photos"}}));
    EXPECT_THAT(page.clicks, IsEmpty());
    // The tray tells the loop's last check: the account's last pass, which found nothing new.
    EXPECT_TRUE(test::runUntil(
        [this] { return window->trayIcon().toolTip() == "Quellix — loop on; last check 09:30: 0 spam deleted"; }, 60s))
        << window->trayIcon().toolTip().toStdString();
    EXPECT_THAT(boxTexts(), IsEmpty());

    // Progress from another UIDVALIDITY names other messages: the whole mailbox is judged.
    stopLoop();
    ASSERT_TRUE(passesEnded());
    const mail::AccountProgress kept = *progress();
    mail::AccountStore(settings).saveProgress(accountId, {kept.uidValidity + 1, 4});
    startLoop(1);
    ASSERT_TRUE(test::runUntil([this, &kept] { return progress() == kept; }, 60s));
    EXPECT_THAT(logLines(), SizeIs(4));
    EXPECT_EQ(logLines().back(), "NoSp[12/15/2026]: Ann Lee->lunch ||| Rule: Friends_list=Ann Lee perfect match");
}

TEST_F(AccountChecksTest, AnAccountAddedWhileTheLoopRunsJoinsItAtItsNextTick)
{
    // The loop was started for the page alone, before any account was kept.
    server->addMessage("INBOX", mailFrom("Eve <eve@example.org>", "Cheap pills"));
    start(300, /*withAccount=*/false);
    page.url = "http://mail.example/ym/ShowFolder?box=Inbox";
    startLoop(1);
    ASSERT_TRUE(window->loopTimer().isActive());

    imap::AccountAddress address;
    address.security = imap::Security::Plain;
    address.user = server->options().user;
    address.host = "127.0.0.1";
    address.port = server->port();
    accountId = mail::AccountStore(settings).add(address, {}).id;
    passwords.setPassword(accountId, server->options().password);

    ASSERT_TRUE(test::runUntil([this] { return lastJudgedUid() == 1; }, 60s));
    ASSERT_TRUE(passesEnded());
    EXPECT_THAT(subjects("Trash"), ElementsAre("Cheap pills"));
    EXPECT_THAT(logLines(), SizeIs(1));
}

TEST_F(AccountChecksTest, NewMailIsJudgedThroughIdleWithoutATickWhileTheLoopIsOn)
{
    start(checking::kMillisecondsPerMinute);
    startLoop(600); // no tick comes after the first within the test
    ASSERT_TRUE(test::runUntil([this] { return progress().has_value(); }, 60s));
    test::runFor(500ms); // the worker goes into IDLE

    server->addMessage("INBOX", mailFrom("Eve <eve@example.org>", "Cheap pills"));
    ASSERT_TRUE(test::runUntil([this] { return lastJudgedUid() == 1; }, 60s));
    ASSERT_TRUE(passesEnded());
    EXPECT_THAT(subjects("Trash"), ElementsAre("Cheap pills"));
    EXPECT_THAT(logLines(), SizeIs(1));

    // "Stop Chk" ends the waiting: new mail waits for the next check.
    stopLoop();
    server->addMessage("INBOX", mailFrom("Bob <bob@example.org>", "Free pills"));
    test::runFor(2s);
    EXPECT_EQ(lastJudgedUid(), 1U);
    EXPECT_THAT(subjects("INBOX"), ElementsAre("Free pills"));
}

TEST_F(AccountChecksTest, AServerThatGoesAwayIsToldOnceAndTheLoopRecoversWithNothingLost)
{
    server->addMessage("INBOX", mailFrom("Ann Lee <ann@example.org>", "Lunch"));
    start(200); // a loop minute of 0.2 s: the waits between tries are 0.2, 0.4, 0.8 … s
    startLoop(1);
    ASSERT_TRUE(test::runUntil([this] { return lastJudgedUid() == 1; }, 60s));

    server->kill();
    const int passesBefore = passes;
    // The window keeps turning while the account fails again and again.
    const auto longestStall = longestStallUntil([&] { return passes >= passesBefore + 4; });
    ASSERT_TRUE(longestStall);
    // A connection's timeout is 30 seconds: a window that waited on it would stall that long.
    EXPECT_LT(*longestStall, 5000);
    ASSERT_THAT(notices, SizeIs(1));
    EXPECT_THAT(notices[0].toStdString(), HasSubstr("tester on 127.0.0.1"));
    EXPECT_THAT(troublePanel().toStdString(), HasSubstr("tester on 127.0.0.1"));
    EXPECT_THAT(boxTexts(), IsEmpty());

    // Mail that came while the server was away is judged once it is back.
    server->addMessage("INBOX", mailFrom("Eve <eve@example.org>", "Cheap pills"));
    server->start();
    ASSERT_TRUE(test::runUntil([this] { return lastJudgedUid() == 2; }, 60s));
    EXPECT_THAT(subjects("Trash"), ElementsAre("Cheap pills"));
    EXPECT_THAT(subjects("INBOX"), ElementsAre("Lunch"));
    ASSERT_THAT(notices, SizeIs(2));
    EXPECT_THAT(notices[1].toStdString(), HasSubstr("checked again"));
    EXPECT_EQ(troublePanel(), "");
    EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 1");
}

TEST_F(AccountChecksTest, AFailingAccountShowsInAnIconAndTheTrayTooltipNeverOverTheCountdown)
{
    start(200);
    window->show();
    // Wide enough for the countdown beside the day counts, whatever the desktop's font.
    window->resize(1200, 755);
    QLabel& countdown = test::controlNamed<QLabel>(*window, "StatusBar1Panel2");
    const auto countingDown = [&] { return countdown.text().startsWith("Time left till next check:"); };
    server->kill();
    startLoop(1);
    ASSERT_TRUE(test::runUntil([&] { return !troubleIcon().isHidden() && countingDown(); }, 60s));
    QCoreApplication::processEvents(); // the status bar lays out the icon it shows now

    // The countdown keeps its panel and its text, shown whole, with the icon beside it.
    EXPECT_TRUE(countingDown()) << countdown.text().toStdString();
    EXPECT_GE(countdown.contentsRect().width(), countdown.fontMetrics().horizontalAdvance(countdown.text()));
    EXPECT_FALSE(countdown.geometry().intersects(troubleIcon().geometry()));
    EXPECT_TRUE(window->statusBar()->rect().contains(troubleIcon().geometry()));
    // The failure stands whole in the icon's tooltip and description, and under the loop's
    // state in the tray's tooltip.
    const QString failure = troublePanel();
    EXPECT_TRUE(failure.startsWith("Mail account tester on 127.0.0.1 cannot be checked: ")) << failure.toStdString();
    EXPECT_EQ(troubleIcon().accessibleDescription(), failure);
    EXPECT_EQ(window->trayIcon().toolTip().toStdString(), "Quellix — loop on\n" + failure.toStdString());

    // Once the account works again, the icon and the tray's line go.
    server->start();
    ASSERT_TRUE(test::runUntil([&] { return troubleIcon().isHidden(); }, 60s));
    EXPECT_EQ(troublePanel(), "");
    EXPECT_THAT(window->trayIcon().toolTip().toStdString(), Not(HasSubstr("Mail account")));
    EXPECT_TRUE(countingDown()) << countdown.text().toStdString();
}

TEST_F(AccountChecksTest, AConnectionCutInsideTheFetchAnswerFailsThePassToldOnceWithoutStallingTheWindow)
{
    // Subjects long enough that the cut falls inside the first message's literal.
    const std::string lunch = "Lunch, " + std::string(200, 'x');
    const std::string pills = "Cheap pills, " + std::string(200, 'x');
    server->addMessage("INBOX", mailFrom("Ann Lee <ann@example.org>", lunch));
    server->addMessage("INBOX", mailFrom("Eve <eve@example.org>", pills));
    const test::CuttingRelay relay(server->port(), "UID FETCH", 150);
    start(200, /*withAccount=*/false);
    addAccount(imap::Security::Plain, "INBOX", true, relay.port());

    startLoop(1);
    const auto longestStall = longestStallUntil([this] { return passes >= 3; });
    ASSERT_TRUE(longestStall);
    stopLoop();
    ASSERT_TRUE(passesEnded());
    const std::string passed = relay.answer();
    ASSERT_LT(passed.find("}\r\n") + 3, passed.size()) << "the cut fell before the first literal: " << passed;
    EXPECT_GE(relay.cuts(), 3);
    // A connection's timeout is 30 seconds: a worker that waited on it would hold the passes.
    EXPECT_LT(*longestStall, 5000);
    ASSERT_THAT(notices, SizeIs(1));
    EXPECT_THAT(notices[0].toStdString(), HasSubstr("tester on 127.0.0.1"));
    EXPECT_THAT(troublePanel().toStdString(), HasSubstr("tester on 127.0.0.1"));
    EXPECT_THAT(boxTexts(), IsEmpty());
    EXPECT_THAT(subjects("INBOX"), ElementsAre(pills, lunch));
    EXPECT_THAT(subjects("Trash"), IsEmpty());
    EXPECT_EQ(lastJudgedUid(), 0U);
    EXPECT_EQ(logText(), "");
}

TEST_F(AccountChecksTest, AMissingPasswordIsAskedByRunAndTheLoopStartNotAtTicks)
{
    server->addMessage("INBOX", mailFrom("Eve <eve@example.org>", "Cheap pills"));
    start(200, true, false);
    PasswordAnswers prompts;

    // Cancelled: the account is left out of this run's checks.
    prompts.answers = {std::nullopt};
    clickRun();
    EXPECT_EQ(prompts.asked, 1);
    EXPECT_FALSE(accounts->passesInHand());
    // Nor does the loop ask again, at its start or at its ticks.
    startLoop(1);
    test::runFor(1s);
    EXPECT_EQ(prompts.asked, 1);
    EXPECT_FALSE(progress());
    stopLoop();

    // "Run" asks again; the password given is kept for the checks that follow.
    prompts.answers = {server->options().password};
    clickRun();
    EXPECT_EQ(prompts.asked, 2);
    ASSERT_TRUE(passesEnded());
    EXPECT_EQ(lastJudgedUid(), 1U);
    EXPECT_THAT(subjects("Trash"), ElementsAre("Cheap pills"));
    EXPECT_EQ(passwords.password(accountId).value_or(text::SecretText()).view(), server->options().password);
    clickRun();
    ASSERT_TRUE(passesEnded());
    EXPECT_EQ(prompts.asked, 2);
    EXPECT_THAT(boxTexts(), IsEmpty());
    EXPECT_THAT(notices, IsEmpty());
}

TEST_F(AccountChecksTest, AnUntrustedCertificateIsAskedAboutByRunAndToldOnceByTheLoop)
{
    server = std::make_unique<test::DovecotServer>(test::DovecotOptions{.tls = true});
    server->addMessage("INBOX", mailFrom("Eve <eve@example.org>", "Cheap pills"));
    start(200, true, true, imap::Security::Tls);
    std::vector<QString> questions;
    bool trust = false;
    setQuestionAnswerer([&](const ShownBox& question) {
        questions.push_back(question.text);
        return trust;
    });

    // The loop asks nothing: the certificate is told once, as a failure is, and "Run" asks.
    startLoop(1);
    ASSERT_TRUE(test::runUntil([this] { return passes >= 3; }, 60s));
    stopLoop();
    ASSERT_TRUE(passesEnded());
    EXPECT_THAT(questions, IsEmpty());
    ASSERT_THAT(notices, SizeIs(1));
    EXPECT_THAT(notices[0].toStdString(), HasSubstr("Press \"Run\" to see the certificate"));

    // "No": nothing is kept, nothing checked.
    clickRun();
    ASSERT_TRUE(passesEnded());
    ASSERT_THAT(questions, SizeIs(1));
    EXPECT_EQ(mail::AccountStore(settings).accounts().at(0).acceptedFingerprint, "");
    EXPECT_FALSE(progress());

    // "Yes": the fingerprint shown is kept, the pass goes on, and no later pass asks again.
    trust = true;
    clickRun();
    ASSERT_TRUE(passesEnded());
    ASSERT_THAT(questions, SizeIs(2));
    const std::string kept = mail::AccountStore(settings).accounts().at(0).acceptedFingerprint;
    EXPECT_THAT(kept, SizeIs(95)); // 32 hex pairs and their colons
    EXPECT_THAT(questions[1].toStdString(), HasSubstr(kept));
    EXPECT_EQ(lastJudgedUid(), 1U);
    EXPECT_THAT(subjects("Trash"), ElementsAre("Cheap pills"));
    clickRun();
    ASSERT_TRUE(passesEnded());
    EXPECT_THAT(questions, SizeIs(2));
    EXPECT_THAT(boxTexts(), IsEmpty());
}

TEST_F(AccountChecksTest, TheExitDuringAPassDoesNotWaitForTheServer)
{
    // One pass that has its answers coming, one whose server never answers.
    std::vector<std::string> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back(mailFrom("Carl <carl@example.org>", "Note " + std::to_string(i)));
    server->addMessages("INBOX", many);
    start(checking::kMillisecondsPerMinute);
    const test::SilentListener silent;
    imap::AccountAddress address;
    address.security = imap::Security::Plain;
    address.user = "nobody";
    address.host = "127.0.0.1";
    address.port = silent.port();
    passwords.setPassword(mail::AccountStore(settings).add(address, {}).id, "unused");

    clickRun();
    test::runFor(300ms);
    ASSERT_TRUE(accounts->passesInHand());

    // The session's own timeout is 30 seconds; the exit is bounded far below it.
    QElapsedTimer exiting;
    exiting.start();
    commands.reset();
    accounts.reset();
    EXPECT_LT(exiting.elapsed(), 15000);
    // The window goes on without its account checks.
    test::runFor(200ms);
    EXPECT_THAT(boxTexts(), IsEmpty());
}

// An account that signs in with OAuth 2.0 on a real Glewlwyd, checked by a Dovecot that asks
// Glewlwyd about its tokens. The test plays the user's browser where the program opens the
// sign-in's address, and says "Yes" to the question whether to sign in.
class OAuthAccountChecksTest : public AccountChecksTest {
protected:
    void SetUp() override
    {
        AccountChecksTest::SetUp();
        if (IsSkipped())
            return;
        if (const std::string why = test::GlewlwydServer::unavailable(); !why.empty()) {
            if (test::GlewlwydServer::requiredHere())
                FAIL() << "no Glewlwyd in CI: " << why;
            GTEST_SKIP() << "no Glewlwyd to test against: " << why;
        }
        test::GlewlwydOptions options;
        // A port of the test's own: the redirect address is compared literally.
        options.redirectUri = "http://127.0.0.1:" + std::to_string(test::freeLoopbackPort()) + "/";
        authorization = std::make_unique<test::GlewlwydServer>(options);
        test::DovecotOptions imap;
        imap.user = options.email;
        imap.oauth2UserinfoUrl = authorization->userinfoEndpoint();
        server = std::make_unique<test::DovecotServer>(imap);
        desktop.onOpenUrl = [this](const QUrl& url) { playTheBrowser(url.toString().toStdString()); };
        setQuestionAnswerer([this](const ShownBox& question) {
            questions.push_back(question.text);
            return true;
        });
    }

    // The window with one OAuth account on the servers, not signed in yet.
    void startSignedOut(int millisecondsPerMinute)
    {
        start(millisecondsPerMinute, /*withAccount=*/false);
        mail::MailAccount account;
        account.address = {imap::Security::Plain, server->options().user, "127.0.0.1", server->port(), "INBOX"};
        account.oauth = signin::OAuthSettings{authorization->authorizationEndpoint(),
                                              authorization->tokenEndpoint(),
                                              {"openid", "mail"},
                                              authorization->options().clientId,
                                              imap::Authentication::XOAuth2,
                                              authorization->options().redirectUri,
                                              {}};
        account.providerId = "test";
        accountId = mail::AccountStore(settings).add(account).id;
        QObject::connect(accounts.get(), &mail::AccountChecks::signInEnded,
                         [this](const std::string&, bool signedIn) { signIns.push_back(signedIn); });
    }

    // Signs in through "Run", whose pass then moves what spam there is.
    void signInByRun()
    {
        const std::size_t before = signIns.size();
        clickRun();
        ASSERT_TRUE(test::runUntil([&] { return signIns.size() > before; }, 60s));
        ASSERT_TRUE(signIns.back()) << browserTrouble;
        ASSERT_TRUE(test::runUntil([this] { return passes > 0 && !accounts->passesInHand(); }, 60s));
    }

    // Signs in as the user and consents, then follows the redirect to the program's listener.
    void playTheBrowser(const std::string& address)
    {
        try {
            const std::string redirect = authorization->signInAndConsent(address);
            redirects.push_back(redirect);
            const std::string rest = redirect.substr(std::string_view("http://127.0.0.1:").size());
            const std::size_t slash = rest.find('/');
            const auto port = static_cast<std::uint16_t>(std::stoi(rest.substr(0, slash)));
            test::loopbackHttp(port, "GET", rest.substr(slash));
        } catch (const std::exception& error) {
            browserTrouble += error.what();
        }
    }

    signin::Tokens keptTokens() { return passwords.tokens(accountId).value_or(signin::Tokens{}); }

    // Spoils the kept tokens with `spoil`, then a "Run" over a new spam message titled `spam`:
    // the tokens are renewed, the new ones kept (a new refresh token too, which the provider
    // gives for each use), the spam moved, and nothing told or asked.
    void renewedForAPass(const std::function<void(signin::Tokens&)>& spoil, const std::string& spam)
    {
        signin::Tokens spoiled = keptTokens();
        noteTokens(spoiled);
        spoil(spoiled);
        passwords.setTokens(accountId, spoiled);
        const std::size_t questionsBefore = questions.size();
        server->addMessage("INBOX", mailFrom("Eve <eve@example.org>", spam));
        clickRun();
        ASSERT_TRUE(passesEnded());
        EXPECT_THAT(subjects("INBOX"), Not(Contains(spam)));
        const signin::Tokens renewed = keptTokens();
        noteTokens(renewed);
        EXPECT_NE(renewed.accessToken, spoiled.accessToken);
        EXPECT_NE(renewed.refreshToken, spoiled.refreshToken);
        EXPECT_FALSE(renewed.refreshToken.empty());
        EXPECT_GT(renewed.expiry, std::chrono::system_clock::now());
        EXPECT_EQ(questions.size(), questionsBefore);
        EXPECT_THAT(notices, IsEmpty());
        EXPECT_EQ(troublePanel(), "");
        EXPECT_THAT(filesHoldingTokens(), IsEmpty());
    }

    // Every file under the test's folder that holds any of the tokens seen.
    std::vector<std::string> filesHoldingTokens() const
    {
        std::vector<std::string> files;
        for (const std::string& token : tokensSeen) {
            const std::vector<std::string> holding = test::filesHolding(folder.path(), token);
            files.insert(files.end(), holding.begin(), holding.end());
        }
        return files;
    }
    void noteTokens(const signin::Tokens& tokens)
    {
        tokensSeen.emplace_back(tokens.accessToken.view());
        tokensSeen.emplace_back(tokens.refreshToken.view());
    }

    std::unique_ptr<test::GlewlwydServer> authorization;
    std::vector<QString> questions;
    std::vector<std::string> redirects;
    std::string browserTrouble;
    // How each sign-in ended: true when it gave tokens.
    std::vector<bool> signIns;
    std::vector<std::string> tokensSeen;
};

TEST_F(OAuthAccountChecksTest, RunOffersTheSignInAndTheCheckMovesTheSpamWithTheTokensKeptInNoFile)
{
    server->addMessage("INBOX", mailFrom("Eve <eve@example.org>", "Cheap pills"));
    server->addMessage("INBOX", mailFrom("Ann Lee <ann@example.org>", "Lunch"));
    startSignedOut(checking::kMillisecondsPerMinute);

    signInByRun();
    ASSERT_THAT(questions, SizeIs(1));
    EXPECT_THAT(questions[0].toStdString(), HasSubstr("sign in"));
    ASSERT_THAT(desktop.urls, SizeIs(1));
    // The browser went to the provider with PKCE and the user's address as a hint.
    const std::string opened = desktop.urls[0].toString().toStdString();
    EXPECT_TRUE(opened.starts_with(authorization->authorizationEndpoint())) << opened;
    EXPECT_THAT(opened, HasSubstr("code_challenge_method=S256"));
    EXPECT_THAT(subjects("Trash"), ElementsAre("Cheap pills"));
    EXPECT_THAT(subjects("INBOX"), ElementsAre("Lunch"));
    EXPECT_EQ(lastJudgedUid(), 2U);
    EXPECT_THAT(notices, IsEmpty());
    const signin::Tokens tokens = keptTokens();
    EXPECT_FALSE(tokens.accessToken.empty());
    EXPECT_FALSE(tokens.refreshToken.empty());
    noteTokens(tokens);

    // The next "Run" judges the mailbox again with the kept token: nothing is asked, no
    // browser opened.
    clickRun();
    ASSERT_TRUE(passesEnded());
    EXPECT_THAT(logLines(), SizeIs(3));
    EXPECT_EQ(logLines().back(), "NoSp[12/15/2026]: Ann Lee->lunch ||| Rule: Friends_list=Ann Lee perfect match");
    EXPECT_THAT(questions, SizeIs(1));
    EXPECT_THAT(desktop.urls, SizeIs(1));
    const std::optional<mail::AccountState> state = accounts->state(accountId);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->judged, 3U);
    EXPECT_EQ(state->moved, 1U);
    EXPECT_TRUE(state->lastCheck);
    EXPECT_FALSE(state->failingSince);
    // Not in the settings, the log, nor any other file of the program's.
    EXPECT_THAT(filesHoldingTokens(), IsEmpty());
    EXPECT_THAT(boxTexts(), IsEmpty());
}

TEST_F(OAuthAccountChecksTest, AnExpiredAccessTokenIsRenewedBeforeUseAndTheRotatedRefreshTokenKept)
{
    startSignedOut(checking::kMillisecondsPerMinute);
    signInByRun();
    const auto expire = [](signin::Tokens& tokens) { tokens.expiry = std::chrono::system_clock::now() - 1h; };
    renewedForAPass(expire, "Cheap pills");
    // Renewed again with the kept one, which the provider still takes.
    renewedForAPass(expire, "Free pills");
    EXPECT_THAT(subjects("Trash"), ElementsAre("Cheap pills", "Free pills"));
}

TEST_F(OAuthAccountChecksTest, AnAccessTokenTheServerRefusesIsRenewedOnceAndThePassGoesOnUntold)
{
    startSignedOut(checking::kMillisecondsPerMinute);
    signInByRun();
    // Not expired by its own account, but refused by the server (revoked, say).
    renewedForAPass(
        [](signin::Tokens& tokens) {
            tokens.accessToken = "refused-" + std::string(tokens.accessToken.view().substr(0, 8));
        },
        "Cheap pills");
    EXPECT_THAT(subjects("Trash"), ElementsAre("Cheap pills"));
}

TEST_F(OAuthAccountChecksTest, ARevokedSignInIsToldOnceLeftOutOfTheLoopAndSignedInAgainByRun)
{
    startSignedOut(200); // a loop minute of 0.2 s
    signInByRun();
    const signin::Tokens first = keptTokens();
    noteTokens(first);
    // The refresh token used once elsewhere (the provider takes each only once), and an access
    // token the server refuses: the login fails, and so does the renewal.
    const test::HttpAnswer used =
        authorization->request("POST", "/api/oidc/token", {"Content-Type: application/x-www-form-urlencoded"},
                               "grant_type=refresh_token&client_id=" + authorization->options().clientId +
                                   "&refresh_token=" + std::string(first.refreshToken.view()));
    ASSERT_EQ(used.status, 200) << used.body;
    signin::Tokens revoked = first;
    revoked.accessToken = "not-a-token-" + std::string(first.accessToken.view().substr(0, 8));
    passwords.setTokens(accountId, revoked);

    server->addMessage("INBOX", mailFrom("Eve <eve@example.org>", "Cheap pills"));
    startLoop(1);
    ASSERT_TRUE(test::runUntil([this] { return !notices.empty(); }, 60s));
    ASSERT_TRUE(passesEnded());
    const int passesWhenTold = passes;
    const std::string commandsWhenTold = server->clientCommands();
    test::runFor(2s); // ten ticks and more
    EXPECT_EQ(passes, passesWhenTold);
    EXPECT_EQ(server->clientCommands(), commandsWhenTold);
    ASSERT_THAT(notices, SizeIs(1));
    EXPECT_THAT(notices[0].toStdString(), HasSubstr("Press \"Run\" to sign in again"));
    EXPECT_THAT(troublePanel().toStdString(), HasSubstr("sign in again"));
    EXPECT_THAT(questions, SizeIs(1)); // no question at the ticks
    EXPECT_THAT(subjects("INBOX"), ElementsAre("Cheap pills"));
    ASSERT_TRUE(accounts->state(accountId));
    EXPECT_TRUE(accounts->state(accountId)->needsSignIn);
    EXPECT_EQ(accounts->state(accountId)->trouble.kind, mail::AccountTrouble::Kind::SignIn);
    stopLoop();

    // "Run" offers the sign-in again; after it the account is checked as before.
    signInByRun();
    ASSERT_TRUE(test::runUntil([this] { return subjects("Trash").size() == 1; }, 60s));
    EXPECT_THAT(questions, SizeIs(2));
    EXPECT_THAT(desktop.urls, SizeIs(2));
    EXPECT_THAT(subjects("Trash"), ElementsAre("Cheap pills"));
    ASSERT_THAT(notices, SizeIs(2));
    EXPECT_THAT(notices[1].toStdString(), HasSubstr("checked again"));
    EXPECT_EQ(troublePanel(), "");
    EXPECT_FALSE(accounts->state(accountId)->needsSignIn);
    noteTokens(keptTokens());
    EXPECT_THAT(filesHoldingTokens(), IsEmpty());
    EXPECT_THAT(boxTexts(), IsEmpty());
}

} // namespace
} // namespace quellix::ui
