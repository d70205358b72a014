// SPDX-License-Identifier: GPL-3.0-or-later
// A real Roundcube in front of a real Dovecot, signed in to through the program's browser in
// the real engine: the inbox it shows holds exactly the messages the server has, and the
// shipped layouts of both skins read its rows and delete exactly the rows selected.
#include "browser/web_browser.h"
#include "support/child_process.h"
#include "support/dovecot_server.h"
#include "support/event_loop.h"
#include "support/page_loads.h"
#include "support/process_status.h"
#include "support/roundcube_page_text.h"
#include "support/roundcube_server.h"
#include "support/temp_folder.h"
#include "text/ascii_case.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quellix::browser {
namespace {

using namespace std::chrono_literals;
using test::DovecotServer;
using test::RoundcubeOptions;
using test::RoundcubeServer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// A delivered message: its From header, the name Roundcube shows for it, and its subject.
struct Delivered {
    std::string from;
    std::string shownSender;
    std::string subject;
};

// Oldest first: they get their UIDs in this order. Senders as a header may give them: a
// display name, one quoted with a comma, and a bare address.
const std::vector<Delivered> kDelivered = {
    {"Ann Sender <ann@example.org>", "Ann Sender", "Lunch on Friday"},
    {"\"Doe, John\" <john@example.org>", "Doe, John", "Cheap pills"},
    {"bob@example.org", "bob@example.org", "Photos from the trip"},
};

std::string rawMessage(const Delivered& message, int minute)
{
    return "From: " + message.from + "\r\nTo: tester@example.org\r\nSubject: " + message.subject +
           "\r\nDate: Mon, 14 Dec 2026 09:" + (minute < 10 ? "0" : "") + std::to_string(minute) +
           ":00 +0000\r\nMessage-ID: <" + std::to_string(minute) + "@example.org>\r\n\r\nHello.\r\n";
}

// A message row as the inbox page shows it.
struct Row {
    std::string id;
    std::string subject;
    std::string sender;
    friend bool operator==(const Row&, const Row&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Row& row)
    {
        return out << "{" << row.id << ", \"" << row.subject << "\", \"" << row.sender << "\"}";
    }
};

// The id Roundcube gives the row of the message with `uid`: its decimal digits in base64url.
std::string rowId(std::uint32_t uid)
{
    return "rcmrow" + QByteArray::number(uid)
                          .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                          .toStdString();
}

// Skips where no Roundcube can run, except in CI, which installs it: there its absence fails.
class RoundcubeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = RoundcubeServer::unavailable(); !why.empty()) {
            if (RoundcubeServer::requiredHere())
                FAIL() << "scripts/install-deps installs Roundcube for CI, yet " << why;
            GTEST_SKIP() << "no Roundcube to test against: " << why;
        }
    }
};

// The processes of `group` that still run and, with `zombies`, also those that ended but were
// not collected yet, as "pid state".
std::vector<std::string> processesOf(pid_t group, bool zombies)
{
    std::vector<std::string> found;
    for (const test::ProcessStatus& process : test::processesInGroup(group))
        if (zombies || process.state != 'Z')
            found.push_back(std::to_string(process.pid) + " " + process.state);
    return found;
}

TEST_F(RoundcubeTest, StoppedTheServerLeavesNoProcessOfIt)
{
    pid_t group = -1;
    {
        // It answers its start page without reaching the IMAP server.
        RoundcubeServer webmail(test::freeLoopbackPort());
        group = webmail.processGroup();
        // The supervisor, PHP's server and its four workers.
        EXPECT_EQ(processesOf(group, true).size(), 6u) << ::testing::PrintToString(processesOf(group, true));
    }
    EXPECT_THAT(processesOf(group, true), IsEmpty());
}

TEST_F(RoundcubeTest, TheServerEndsWithTheProcessThatStartedIt)
{
    // The child's server folder goes into this one, which outlives the child.
    test::TempFolder scratch;
    const std::string reported = test::reportFromChild([&scratch] {
        ::setenv("TMPDIR", scratch.path().c_str(), 1);
        // Never destroyed: the child ends with the server still up, as a test process that
        // crashes does.
        const auto* webmail = new RoundcubeServer(test::freeLoopbackPort());
        return std::to_string(webmail->processGroup());
    });
    const pid_t group = std::atoi(reported.c_str());
    ASSERT_GT(group, 0) << reported;
    // The supervisor itself is left for the system to collect, which a container's first
    // process may never do: ended counts as gone.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!processesOf(group, false).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_THAT(processesOf(group, false), IsEmpty());
}

class RoundcubeInboxTest : public RoundcubeTest {
protected:
    void SetUp() override
    {
        RoundcubeTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        if (const std::string why = DovecotServer::unavailable(); !why.empty())
            GTEST_SKIP() << "no Dovecot to test against: " << why;
    }

    // Runs `script` in the page's own world, where Roundcube's scripts run, and gives its value.
    QVariant evaluate(const QString& script)
    {
        QVariant value;
        bool done = false;
        browser.page()->runJavaScript(script, [&](const QVariant& result) {
            value = result;
            done = true;
        });
        EXPECT_TRUE(test::runUntil([&] { return done; })) << script.toStdString();
        return value;
    }

    // Opens the webmail's start page and signs in through its login form, as a user types and
    // presses the button; true when the engine finished loading the answer. A refused sign-in
    // is answered with the login page under HTTP status 401, which the engine reports as a
    // failed load (and the program's browser not as a completed document), so this waits for
    // the engine's own end of the load.
    bool signIn(const RoundcubeServer& webmail, const std::string& user, const std::string& password)
    {
        if (!pages.navigate(webmail.address()))
            return false;
        const QString fill = QStringLiteral("document.getElementById('rcmloginuser').value = '%1';"
                                            "document.getElementById('rcmloginpwd').value = '%2';"
                                            "document.getElementById('rcmloginsubmit').click();")
                                 .arg(QString::fromStdString(user), QString::fromStdString(password));
        int finished = 0;
        const QMetaObject::Connection counting = QObject::connect(browser.page(), &QWebEnginePage::loadFinished,
                                                                  [&finished](bool) { ++finished; });
        evaluate(fill);
        const bool answered = test::runUntil([&] { return finished > 0; }, 60s);
        QObject::disconnect(counting);
        return answered;
    }

    int rowCount() { return evaluate("document.querySelectorAll('#messagelist tbody tr').length").toInt(); }

    std::vector<Row> rows()
    {
        // elastic has the subject in a span.subject of the row's one cell, larry in a cell
        // td.subject of its own; both hold it in a link's span.
        const QVariantList found =
            evaluate("Array.from(document.querySelectorAll('#messagelist tbody tr')).map(function (row) {"
                     "  var subject = row.querySelector('.subject > a > span');"
                     "  var sender = row.querySelector('.rcmContactAddress');"
                     "  return [row.id, subject ? subject.textContent : '(none)',"
                     "          sender ? sender.textContent : '(none)'];"
                     "})")
                .toList();
        std::vector<Row> result;
        for (const QVariant& row : found) {
            const QVariantList cells = row.toList();
            result.push_back({cells.value(0).toString().toStdString(), cells.value(1).toString().toStdString(),
                              cells.value(2).toString().toStdString()});
        }
        return result;
    }

    bool showsLoginForm()
    {
        return evaluate("document.body.classList.contains('task-login')"
                        " && document.getElementById('rcmloginuser') !== null"
                        " && document.getElementById('messagelist') === null")
            .toBool();
    }

    // Off the record and the test's own: a sign-in of one test's webmail (all on 127.0.0.1,
    // whose cookies are shared between ports) never reaches another's.
    QWebEngineProfile profile;
    OperationGate gate;
    WebBrowser browser{gate, &profile};
    test::PageLoads pages{browser};
};

class RoundcubeSkinTest : public RoundcubeInboxTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RoundcubeSkinTest, SignedInTheInboxListsTheDeliveredMessagesNewestFirst)
{
    DovecotServer mail;
    for (std::size_t n = 0; n < kDelivered.size(); ++n)
        mail.addMessage("INBOX", rawMessage(kDelivered[n], static_cast<int>(n)));
    // The webmail's first requests open the inbox side by side.
    mail.takeInAddedMessages("INBOX");
    RoundcubeServer webmail(mail.port(), RoundcubeOptions{.skin = GetParam()});

    ASSERT_TRUE(signIn(webmail, mail.options().user, mail.options().password)) << webmail.log();
    // The list comes by Ajax after the page has loaded.
    ASSERT_TRUE(test::runUntil([&] { return rowCount() >= static_cast<int>(kDelivered.size()); }, 60s))
        << browser.documentText() << webmail.log();

    // The page is drawn in the skin asked for (the rows' shapes differ).
    EXPECT_EQ(evaluate("rcmail.env.skin").toString().toStdString(), GetParam());
    std::vector<Row> expected;
    auto numbered = mail.uidsAndSubjects("INBOX");
    ASSERT_EQ(numbered.size(), kDelivered.size());
    std::reverse(numbered.begin(), numbered.end());
    for (const auto& [uid, subject] : numbered) {
        // clang 14 does not let a lambda capture a structured binding.
        const std::string& wanted = subject;
        const auto message = std::find_if(kDelivered.begin(), kDelivered.end(), [&wanted](const Delivered& delivered) {
            return delivered.subject == wanted;
        });
        ASSERT_NE(message, kDelivered.end()) << subject;
        expected.push_back({rowId(uid), message->subject, message->shownSender});
    }
    // Newest first: the last one delivered has the highest UID.
    EXPECT_EQ(expected.front().subject, kDelivered.back().subject);
    EXPECT_EQ(rows(), expected);
}

INSTANTIATE_TEST_SUITE_P(Skins, RoundcubeSkinTest, ::testing::Values("elastic", "larry"));

TEST_F(RoundcubeInboxTest, AWrongPasswordLeavesThePageOnTheLoginForm)
{
    DovecotServer mail;
    mail.addMessage("INBOX", rawMessage(kDelivered.front(), 0));
    RoundcubeServer webmail(mail.port());

    ASSERT_TRUE(signIn(webmail, mail.options().user, "not-" + mail.options().password)) << webmail.log();
    // Give a page that would go on to the inbox the time to do so.
    test::runFor(1s);
    EXPECT_TRUE(showsLoginForm()) << browser.documentText();
    EXPECT_EQ(rowCount(), 0);
}

// A message delivered for the layouts' tests and the row the layout must read of it.
struct Judged {
    std::string from;
    std::string subject;     // the header as sent
    mailpage::LayoutRow row; // without its identity, which the UID gives
};

// Words that make a subject of 1,000 characters, sent folded over several header lines.
std::string longSubject(const char* separator)
{
    std::string subject;
    for (int word = 0; word < 100; ++word)
        subject += (word > 0 ? std::string(separator) : std::string()) + "Offer" +
                   std::to_string(1000 + word).substr(1);
    return subject + std::string(separator) + "END";
}

// Written as strangers write them: markup, another row's id, a friend's name on spam, two
// charsets of RFC 2047 in one subject, a no-break space and a subject of 1,000 characters.
const std::vector<Judged> kJudged = {
    {"Ann Sender <ann@example.org>", "Lunch on Friday", {"", "lunch on friday", "Ann Sender", "ann@example.org"}},
    {"\"Doe, John\" <john@example.org>",
     "<b>Cheap</b> & \"pills\" > 'x'",
     {"", "&lt;b&gt;cheap&lt;/b&gt; &amp; \"pills\" &gt; 'x'", "Doe, John", "john@example.org"}},
    {"\"<i>Mallory</i>\" <mallory@example.org>",
     "rcmrowMQ",
     {"", "rcmrowmq", "&lt;i&gt;Mallory&lt;/i&gt;", "mallory@example.org"}},
    // The header's folds are gone, its spaces stay.
    {"bob@example.org",
     longSubject("\r\n "),
     {"", text::lowerAscii(longSubject(" ")), "bob@example.org", "bob@example.org"}},
    {"=?ISO-8859-2?Q?=A9t=ECp=E1n?= <stepan@example.org>",
     "=?ISO-8859-1?Q?Gr=FC=DFe_AUS?= =?UTF-8?Q?_K=C3=B6ln?=",
     {"", "grüße aus köln", "Štěpán", "stepan@example.org"}},
    {"Ann Sender <ann@prizes.example>",
     "=?UTF-8?Q?YOU_WON=C2=A0A_PRIZE?=",
     {"", "you won&nbsp;a prize", "Ann Sender", "ann@prizes.example"}},
};

// The rows the layout must read of `judged` delivered in this order to an empty INBOX: newest
// first, each named by its UID.
std::vector<mailpage::LayoutRow> shownRows(const std::vector<Judged>& judged)
{
    std::vector<mailpage::LayoutRow> rows;
    for (std::size_t n = judged.size(); n-- > 0;) {
        mailpage::LayoutRow row = judged[n].row;
        row.identity = rowId(static_cast<std::uint32_t>(n + 1));
        rows.push_back(row);
    }
    return rows;
}

// The shipped layouts of both skins against Roundcube in one of them.
class RoundcubeLayoutTest : public RoundcubeInboxTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The shipped files.
    const std::vector<mailpage::SiteLayout> layouts = {test::roundcubeLayout(test::RoundcubeSkin::Elastic),
                                                       test::roundcubeLayout(test::RoundcubeSkin::Larry)};
    // The layout of the skin shown, among `layouts`.
    std::size_t skin() const { return std::string_view(GetParam()) == "larry" ? 1 : 0; }
    const mailpage::SiteLayout& layout() const { return layouts[skin()]; }

    // The account's server, made with the first delivery.
    DovecotServer& mail()
    {
        if (!account)
            account.emplace();
        return *account;
    }

    void deliver(const std::vector<Judged>& judged)
    {
        for (std::size_t n = 0; n < judged.size(); ++n)
            mail().addMessage("INBOX", rawMessage({judged[n].from, "", judged[n].subject}, static_cast<int>(n)));
    }

    // Starts Roundcube in the skin in front of the account, signs in and waits until the inbox
    // shows `count` rows and has done loading them.
    LayoutPageRead openInbox(std::size_t count, int refreshIntervalSeconds = RoundcubeOptions{}.refreshIntervalSeconds)
    {
        webmail.emplace(mail().port(),
                        RoundcubeOptions{.skin = GetParam(), .refreshIntervalSeconds = refreshIntervalSeconds});
        EXPECT_TRUE(signIn(*webmail, mail().options().user, mail().options().password)) << webmail->log();
        LayoutPageRead read;
        const auto listed = [&] {
            read = browser.readThroughLayouts(layouts);
            return read.state == LayoutPageRead::State::Inbox && !read.listBusy && read.rows.size() == count;
        };
        // On a heavily loaded machine the webmail's first fetch of the list was once lost: its
        // error notice came and went and no row ever showed. The inbox is then opened once
        // more, as a user reloads it.
        if (!test::runUntil(listed, 20s) && read.state == LayoutPageRead::State::Inbox)
            pages.navigate(webmail->address(), 30s);
        EXPECT_TRUE(test::runUntil(listed, 60s)) << "state " << static_cast<int>(read.state)
                                                 << (read.listBusy ? ", busy, " : ", ") << read.rows.size() << " rows\n"
                                                 << browser.documentText() << "\n"
                                                 << webmail->log();
        return read;
    }

    static checking::RowSelectRequest requestFor(const mailpage::LayoutRow& row)
    {
        return {row.identity, row.title, row.sender};
    }

    // The rows shown selected, by their ids.
    std::vector<std::string> selectedRows()
    {
        std::vector<std::string> ids;
        for (const QVariant& id :
             evaluate("Array.from(document.querySelectorAll('#messagelist tbody tr.selected'))"
                      ".filter(function (row) { return getComputedStyle(row).display !== 'none'; })"
                      ".map(function (row) { return row.id; })")
                 .toList())
            ids.push_back(id.toString().toStdString());
        return ids;
    }

    // Selects the row as the user does with the mouse in this skin, without opening it.
    void userSelects(const std::string& id)
    {
        const QString row = QStringLiteral("document.getElementById('%1')").arg(QString::fromStdString(id));
        if (skin() == 0) {
            evaluate(row + QStringLiteral(".querySelector('td.selection > input').click()"));
        } else {
            evaluate(QStringLiteral("['mousedown', 'mouseup'].forEach(function (type) {"
                                    "  %1.querySelector('td.subject').dispatchEvent(new MouseEvent(type,"
                                    "      { bubbles: true, cancelable: true, button: 0, ctrlKey: true }));"
                                    "})")
                         .arg(row));
        }
    }

    // Delivers a message and has the page fetch it, as its check-mail control does. Roundcube
    // only lists what arrived since the mailbox's state it last kept in the session, and the
    // requests of a page's first moments may leave none kept (the check then only keeps the
    // state, new mail in it included): the control is pressed once before the delivery, and
    // so the next press brings it.
    void deliverAndCheckMail(const std::string& subject)
    {
        for (int press = 0; press < 2; ++press) {
            if (press == 1)
                mail().deliverMessage("INBOX", rawMessage({"Dave <dave@example.org>", "", subject}, 30));
            ASSERT_TRUE(browser.clickFirstMatch(layout().checkMailControl));
            ASSERT_TRUE(test::runUntil([&] { return !evaluate("rcmail.busy").toBool(); }, 10s));
        }
    }

    // Which messages of `mailbox` are flagged \Seen over IMAP, by subject.
    std::vector<std::pair<std::string, bool>> seen(const std::string& mailbox)
    {
        const auto subjects = mail().uidsAndSubjects(mailbox);
        const auto flags = mail().uidsAndFlags(mailbox);
        std::vector<std::pair<std::string, bool>> found;
        for (std::size_t n = 0; n < subjects.size() && n < flags.size(); ++n)
            found.emplace_back(subjects[n].second, flags[n].second.find("\\Seen") != std::string::npos);
        return found;
    }

    // The subjects in `mailbox` over IMAP.
    std::vector<std::string> subjects(const std::string& mailbox)
    {
        std::vector<std::string> found;
        for (const auto& [uid, subject] : mail().uidsAndSubjects(mailbox))
            found.push_back(subject);
        return found;
    }

    // Waits for Roundcube's move to reach the server, then checks what each mailbox holds.
    void expectMailboxes(const std::vector<std::string>& trash, const std::vector<std::string>& inbox)
    {
        ASSERT_TRUE(test::runUntil([&] { return mail().uidsAndSubjects("Trash").size() >= trash.size(); }, 60s))
            << webmail->log();
        // Time for anything more it might move.
        test::runFor(500ms);
        EXPECT_THAT(subjects("Trash"), UnorderedElementsAreArray(trash));
        EXPECT_THAT(subjects("INBOX"), UnorderedElementsAreArray(inbox));
    }

    // They stop before the browser of the base class goes, the webmail before the account's
    // server.
    std::optional<DovecotServer> account;
    std::optional<RoundcubeServer> webmail;
};

TEST_P(RoundcubeLayoutTest, TheLayoutOfTheSkinReadsEveryMessageExactlyAsTheServerHasIt)
{
    deliver(kJudged);

    const LayoutPageRead read = openInbox(kJudged.size());
    EXPECT_EQ(read.state, LayoutPageRead::State::Inbox);
    // Only the skin's own layout knows the page.
    EXPECT_EQ(read.layout, skin());
    ASSERT_TRUE(read.url.has_value());
    EXPECT_THAT(*read.url, ::testing::HasSubstr("_task=mail"));
    EXPECT_EQ(read.rows, shownRows(kJudged));
}

TEST_P(RoundcubeLayoutTest, SelectingAndPressingMovesExactlyTheRequestedMessagesToTrash)
{
    const std::vector<Judged> judged(kJudged.begin(), kJudged.begin() + 3);
    deliver(judged);
    // One read before: selecting must leave every message's flags as they were.
    mail().addMessage("INBOX", rawMessage({"Carol <carol@example.org>", "", "Already read"}, 9), "S");

    const LayoutPageRead read = openInbox(4);
    ASSERT_EQ(read.rows.size(), 4u);
    // The read one and an unread one; the two between stay.
    const std::vector<checking::RowSelectRequest> requests = {requestFor(read.rows[0]), requestFor(read.rows[2])};
    const checking::RowSelectReport report = browser.selectRowsAndPress(layout(), requests);
    EXPECT_THAT(report.states, ElementsAre(checking::RowSelectState::Selected, checking::RowSelectState::Selected));
    EXPECT_THAT(report.straySelected, IsEmpty());
    EXPECT_TRUE(report.pressed) << report.notPressedBecause;
    EXPECT_THAT(report.removed, UnorderedElementsAreArray({read.rows[0].identity, read.rows[2].identity}));
    EXPECT_EQ(report.deleteOutcome, checking::DeleteOutcome::Confirmed);

    expectMailboxes({"Already read", judged[1].subject}, {judged[0].subject, judged[2].subject});
    // The ones kept were not opened. (Roundcube marks what it moves to Trash read.)
    EXPECT_THAT(seen("INBOX"), ElementsAre(std::pair(judged[0].subject, false), std::pair(judged[2].subject, false)));
    // The page shows the two kept ones only.
    const LayoutPageRead after = browser.readThroughLayouts(layouts);
    EXPECT_THAT(after.rows, ElementsAre(read.rows[1], read.rows[3]));
}

TEST_P(RoundcubeLayoutTest, TheUsersOwnSelectionIsUndoneAndNotDeleted)
{
    const std::vector<Judged> judged(kJudged.begin(), kJudged.begin() + 3);
    deliver(judged);

    const LayoutPageRead read = openInbox(3);
    ASSERT_EQ(read.rows.size(), 3u);
    userSelects(read.rows[0].identity);
    ASSERT_THAT(selectedRows(), ElementsAre(read.rows[0].identity));
    // A user's click followed at once by the program's is a double click to Roundcube.
    test::runFor(700ms);

    const std::vector<checking::RowSelectRequest> requests = {requestFor(read.rows[1])};
    const checking::RowSelectReport report = browser.selectRowsAndPress(layout(), requests);
    EXPECT_THAT(report.states, ElementsAre(checking::RowSelectState::Selected));
    EXPECT_TRUE(report.pressed) << report.notPressedBecause;
    EXPECT_THAT(report.removed, ElementsAre(read.rows[1].identity));
    expectMailboxes({judged[1].subject}, {judged[0].subject, judged[2].subject});
}

TEST_P(RoundcubeLayoutTest, ARowThatChangedSinceItWasJudgedStopsThePressAndNothingStaysSelected)
{
    const std::vector<Judged> judged(kJudged.begin(), kJudged.begin() + 3);
    deliver(judged);

    const LayoutPageRead read = openInbox(3);
    ASSERT_EQ(read.rows.size(), 3u);
    // The page's own script writes another subject into a row judged.
    evaluate(QStringLiteral("document.getElementById('%1').querySelector('a[href*=\"_uid=\"] > span').textContent ="
                            " 'Lunch on Saturday'")
                 .arg(QString::fromStdString(read.rows[2].identity)));

    const std::vector<checking::RowSelectRequest> requests = {requestFor(read.rows[0]), requestFor(read.rows[2])};
    const checking::RowSelectReport report = browser.selectRowsAndPress(layout(), requests);
    EXPECT_THAT(report.states, ElementsAre(checking::RowSelectState::Selected, checking::RowSelectState::Changed));
    EXPECT_FALSE(report.pressed);
    EXPECT_THAT(report.removed, IsEmpty());
    // The row selected meanwhile is let go again, and nothing was moved.
    EXPECT_THAT(selectedRows(), IsEmpty());
    test::runFor(1s);
    EXPECT_THAT(subjects("Trash"), IsEmpty());
    EXPECT_EQ(subjects("INBOX").size(), 3u);
    // Selecting opened none of them.
    for (const auto& [subject, opened] : seen("INBOX"))
        EXPECT_FALSE(opened) << subject;
}

TEST_P(RoundcubeLayoutTest, ANewMessageAfterTheReadingIsNotTakenWithTheRowsJudged)
{
    const std::vector<Judged> judged(kJudged.begin(), kJudged.begin() + 2);
    deliver(judged);

    const LayoutPageRead read = openInbox(2);
    ASSERT_EQ(read.rows.size(), 2u);
    deliverAndCheckMail("Arrived later");
    ASSERT_TRUE(test::runUntil(
        [&] {
            const LayoutPageRead now = browser.readThroughLayouts(layouts);
            return now.rows.size() == 3 && !now.listBusy;
        },
        60s))
        << browser.documentText();

    // The list was rebuilt: the row judged is selected by its message, not by where it stood.
    const std::vector<checking::RowSelectRequest> requests = {requestFor(read.rows[0])};
    const checking::RowSelectReport report = browser.selectRowsAndPress(layout(), requests);
    EXPECT_THAT(report.states, ElementsAre(checking::RowSelectState::Selected));
    EXPECT_TRUE(report.pressed) << report.notPressedBecause;
    EXPECT_THAT(report.removed, ElementsAre(read.rows[0].identity));
    expectMailboxes({judged[1].subject}, {judged[0].subject, "Arrived later"});
}

// Roundcube shows a notice of one text only once at a time: the second delete's confirmation
// can show only once the first one's has gone.
TEST_P(RoundcubeLayoutTest, EachOfTwoDeletesInARowIsConfirmedByTheSite)
{
    const std::vector<Judged> judged(kJudged.begin(), kJudged.begin() + 3);
    deliver(judged);

    const LayoutPageRead read = openInbox(3);
    ASSERT_EQ(read.rows.size(), 3u);
    for (const std::size_t row : {0u, 2u}) {
        const std::vector<checking::RowSelectRequest> requests = {requestFor(read.rows[row])};
        const checking::RowSelectReport report = browser.selectRowsAndPress(layout(), requests);
        EXPECT_TRUE(report.pressed) << report.notPressedBecause;
        EXPECT_THAT(report.removed, ElementsAre(read.rows[row].identity));
        EXPECT_EQ(report.deleteOutcome, checking::DeleteOutcome::Confirmed) << row;
    }
    expectMailboxes({judged[0].subject, judged[2].subject}, {judged[1].subject});
}

// The rows are hidden at the press all the same; the site's error notice tells that nothing
// moved.
TEST_P(RoundcubeLayoutTest, AMoveTheServerRefusesIsToldAsRefused)
{
    const std::vector<Judged> judged(kJudged.begin(), kJudged.begin() + 2);
    deliver(judged);

    const LayoutPageRead read = openInbox(2, 0);
    ASSERT_EQ(read.rows.size(), 2u);
    ASSERT_GT(webmail->endSessions(), 0);
    const std::vector<checking::RowSelectRequest> requests = {requestFor(read.rows[0])};
    const checking::RowSelectReport report = browser.selectRowsAndPress(layout(), requests);
    EXPECT_TRUE(report.pressed) << report.notPressedBecause;
    EXPECT_THAT(report.removed, ElementsAre(read.rows[0].identity));
    EXPECT_EQ(report.deleteOutcome, checking::DeleteOutcome::Refused);
    test::runFor(500ms);
    EXPECT_THAT(subjects("Trash"), IsEmpty());
    EXPECT_EQ(subjects("INBOX").size(), 2u);
}

TEST_P(RoundcubeLayoutTest, AnExpiredSessionIsTheSkinsSignInPage)
{
    deliver({kJudged.front()});
    ASSERT_EQ(openInbox(1).rows.size(), 1u);

    // The session's cookies gone, the inbox's address answers with the sign-in page.
    profile.cookieStore()->deleteAllCookies();
    test::runFor(200ms);
    ASSERT_TRUE(pages.navigate(browser.documentUrl()));
    const LayoutPageRead read = browser.readThroughLayouts(layouts);
    EXPECT_EQ(read.state, LayoutPageRead::State::SignedOut) << browser.documentText();
    EXPECT_EQ(read.layout, skin());
    EXPECT_THAT(read.rows, IsEmpty());
}

TEST_P(RoundcubeLayoutTest, TheListSettlesOnceAfterTheLoadAndOnceForNewMailButNotForSelecting)
{
    const std::vector<Judged> judged(kJudged.begin(), kJudged.begin() + 3);
    deliver(judged);
    browser.setWatchedLayouts(layouts);
    std::vector<std::string> settled;
    QObject::connect(&browser, &WebBrowser::listSettled,
                     [&settled](const QString& url) { settled.push_back(url.toStdString()); });

    // No refresh of its own during the test: only the check-mail pressed changes the list.
    const LayoutPageRead read = openInbox(3, 0);
    ASSERT_EQ(read.rows.size(), 3u);
    ASSERT_TRUE(test::runUntil([&] { return !settled.empty(); }, 10s));
    test::runFor(1500ms);
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_THAT(settled.front(), ::testing::HasSubstr("_task=mail"));

    // Selecting rows and letting them go again, with nothing pressed, is no change of the list.
    userSelects(read.rows[0].identity);
    test::runFor(700ms);
    const checking::RowSelectRequest changed{read.rows[2].identity, "another title", read.rows[2].sender};
    const std::vector<checking::RowSelectRequest> requests = {requestFor(read.rows[1]), changed};
    EXPECT_FALSE(browser.selectRowsAndPress(layout(), requests).pressed);
    test::runFor(1500ms);
    EXPECT_EQ(settled.size(), 1u);

    deliverAndCheckMail("Arrived later");
    ASSERT_TRUE(test::runUntil([&] { return settled.size() >= 2; }, 10s));
    EXPECT_EQ(browser.readThroughLayouts(layouts).rows.size(), 4u);
    test::runFor(1500ms);
    EXPECT_EQ(settled.size(), 2u);

    // The sign-in page that follows an expired session is no list.
    profile.cookieStore()->deleteAllCookies();
    test::runFor(200ms);
    ASSERT_TRUE(pages.navigate(browser.documentUrl()));
    test::runFor(1500ms);
    EXPECT_EQ(settled.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Skins, RoundcubeLayoutTest, ::testing::Values("elastic", "larry"));

} // namespace
} // namespace quellix::browser
