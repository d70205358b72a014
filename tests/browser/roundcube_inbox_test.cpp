// SPDX-License-Identifier: GPL-3.0-or-later
// A real Roundcube in front of a real Dovecot, signed in to through the program's browser in
// the real engine: the inbox it shows holds exactly the messages the server has.
#include "browser/web_browser.h"
#include "support/child_process.h"
#include "support/dovecot_server.h"
#include "support/event_loop.h"
#include "support/page_loads.h"
#include "support/process_status.h"
#include "support/roundcube_server.h"
#include "support/temp_folder.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace quellix::browser {
namespace {

using namespace std::chrono_literals;
using ::testing::IsEmpty;
using test::DovecotServer;
using test::RoundcubeOptions;
using test::RoundcubeServer;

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
        const QMetaObject::Connection counting =
            QObject::connect(browser.page(), &QWebEnginePage::loadFinished, [&finished](bool) { ++finished; });
        evaluate(fill);
        const bool answered = test::runUntil([&] { return finished > 0; });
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
    RoundcubeServer webmail(mail.port(), RoundcubeOptions{.skin = GetParam()});

    ASSERT_TRUE(signIn(webmail, mail.options().user, mail.options().password)) << webmail.log();
    // The list comes by Ajax after the page has loaded.
    ASSERT_TRUE(test::runUntil([&] { return rowCount() >= static_cast<int>(kDelivered.size()); }, 20s))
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
        const auto message = std::find_if(kDelivered.begin(), kDelivered.end(),
                                          [&wanted](const Delivered& delivered) { return delivered.subject == wanted; });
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

} // namespace
} // namespace quellix::browser
