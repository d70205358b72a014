// SPDX-License-Identifier: GPL-3.0-or-later
// The whole check on a real Roundcube, end to end: the real main window with the real browser
// engine and the shipped layouts, signed in to the webmail through its own page, in front of a
// real Dovecot whose mailboxes tell what the check moved to Trash.
#include "checking/classification.h"
#include "checking/spam_log.h"
#include "ui/check_result_panel.h"
#include "ui/harvest_pane_view.h"
#include "ui/main_window.h"
#include "ui/roundcube_check_run.h"

#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::ui {
namespace {

using namespace std::chrono_literals;
using test::RoundcubeCheckRun;
using test::runFor;
using test::runUntil;
using test::WebmailMail;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// A loop minute in these tests: long enough for a pass on a loaded machine, short enough to
// see a few of them.
constexpr int kShortMinute = 3000;

RuleLists webmailRules()
{
    RuleLists rules;
    rules.spam = {{"cheap pills", false}, {"günstige pillen", false}, {"winner", false}};
    rules.notSpam = {{"lunch", false}};
    rules.friends = {{"Ann Friend", true}};
    rules.notFriends = {{"Bulk Mailer", true}};
    return rules;
}

// Oldest first, so the first gets UID 1 and its row the id "rcmrowMQ", the second "rcmrowMg".
const std::vector<WebmailMail> kPlainInbox = {
    {"Ann Friend <ann@friends.example>", "Lunch on Friday", "Ann Friend", "Lunch on Friday"},
    {"\"Doe, John\" <john@spam.example>", "Cheap pills", "Doe, John", "Cheap pills"},
    {"bob@example.org", "Photos from the trip", "bob@example.org", "Photos from the trip"},
    {"Prize Desk <prize@spam.example>", "You are a WINNER", "Prize Desk", "You are a WINNER"},
    {"Bulk Mailer <news@spam.example>", "Our autumn letter", "Bulk Mailer", "Our autumn letter"},
};

// What a stranger can put into a row's texts: markup, another row's id, a very long subject,
// words encoded in two charsets, and a friend's name on a spam title.
const std::string kLongSpam = "Cheap pills " + std::string(988, 'x');
const std::string kLongWanted = "A long note " + std::string(988, 'y');
const std::vector<WebmailMail> kHostileInbox = {
    {"Carol <carol@example.org>", "rcmrowMg", "Carol", "rcmrowMg"},
    {"Shop <shop@spam.example>", "<b>Cheap pills</b> & \"more\"", "Shop", "<b>Cheap pills</b> & \"more\""},
    {"Dave <dave@example.org>", "<i>notes</i> from rcmrowMQ", "Dave", "<i>notes</i> from rcmrowMQ"},
    {"Spammer <spam@spam.example>", "rcmrowMQ cheap pills", "Spammer", "rcmrowMQ cheap pills"},
    {"Long <long@spam.example>", kLongSpam, "Long", kLongSpam},
    {"Writer <writer@example.org>", kLongWanted, "Writer", kLongWanted},
    {"Apotheke <apo@spam.example>", "=?UTF-8?B?R8O8bnN0aWdlIFBpbGxlbg==?=", "Apotheke", "Günstige Pillen"},
    {"=?ISO-8859-1?Q?J=F6rg?= <joerg@example.org>", "=?ISO-8859-1?Q?Caf=E9_au_lait_lunch?=", "Jörg",
     "Café au lait lunch"},
    {"Ann Friend <ann@spam.example>", "Cheap pills again", "Ann Friend", "Cheap pills again"},
};

// What the check must make of a set of messages, as the rules judge their rows.
struct Expected {
    std::vector<std::string> spam;   // subjects, sorted
    std::vector<std::string> wanted; // subjects, sorted
    std::vector<std::string> logLines;
    std::size_t unknown = 0;
};

Expected expectedOf(const std::vector<WebmailMail>& mails, const RuleLists& rules)
{
    Expected expected;
    for (const WebmailMail& mail : mails) {
        const std::string title = test::judgedTitle(mail);
        const std::string sender = test::judgedSender(mail);
        const checking::Classification judged = checking::classifyMessage(rules, title, sender,
                                                                          checking::PartialMatch::GivesWayToLater);
        // "Run" and a page load judge alike here: no message depends on which stage ends.
        EXPECT_EQ(checking::classifyMessage(rules, title, sender, checking::PartialMatch::EndsStage), judged) << title;
        (judged.isSpam ? expected.spam : expected.wanted).push_back(mail.subject);
        if (judged.isUnknown())
            ++expected.unknown;
        else
            expected.logLines.push_back(checking::formatLogLine({sender, title, judged.ruleText, judged.isSpam},
                                                                test::DemoCheckRun::kDayStamp));
    }
    std::sort(expected.spam.begin(), expected.spam.end());
    std::sort(expected.wanted.begin(), expected.wanted.end());
    return expected;
}

std::vector<std::string> subjectsOf(const std::vector<WebmailMail>& mails)
{
    std::vector<std::string> subjects;
    for (const WebmailMail& mail : mails)
        subjects.push_back(mail.subject);
    std::sort(subjects.begin(), subjects.end());
    return subjects;
}

std::vector<std::string> logLinesOf(const std::string& log)
{
    std::vector<std::string> lines;
    for (const std::string_view line : checking::splitLogLines(log))
        lines.emplace_back(line);
    return lines;
}

// Skips where no Roundcube or Dovecot can run, except in CI, which installs them.
class RoundcubeCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = RoundcubeCheckRun::unavailable(); !why.empty()) {
            if (test::RoundcubeServer::requiredHere())
                FAIL() << "scripts/install-deps installs Roundcube and Dovecot for CI, yet " << why;
            GTEST_SKIP() << "no Roundcube in front of a Dovecot to test against: " << why;
        }
    }
};

// When QUELLIX_SCREENSHOT names a file and the window is on a real display, the window as it
// is drawn there is saved to it.
void saveScreenshot(MainWindow& window)
{
    const char* file = std::getenv("QUELLIX_SCREENSHOT");
    if (file == nullptr || *file == '\0' || window.windowHandle() == nullptr)
        return;
    // Time for the page to draw what the check left.
    runFor(1500ms);
    QScreen* screen = window.windowHandle()->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->grabWindow(window.winId()).save(QString::fromLocal8Bit(file))) << file;
}

struct InboxCase {
    const char* skin;
    const char* name;
    const std::vector<WebmailMail>* mails;
};

class RoundcubeRunTest : public RoundcubeCheckTest, public ::testing::WithParamInterface<InboxCase> {};

TEST_P(RoundcubeRunTest, RunMovesExactlyTheSpamToTrash)
{
    const std::vector<WebmailMail>& mails = *GetParam().mails;
    RoundcubeCheckRun check(GetParam().skin, webmailRules(), kShortMinute);
    const Expected expected = expectedOf(mails, check.run().rules());
    ASSERT_FALSE(expected.spam.empty());
    ASSERT_FALSE(expected.wanted.empty());
    check.addToInbox(mails);
    ASSERT_TRUE(check.signIn(mails.size()));
    // Every row is read from the page as it is shown.
    std::vector<std::string> titlesRead;
    for (const mailpage::LayoutRow& row : check.read().rows)
        titlesRead.push_back(row.title);
    std::vector<std::string> titlesJudged;
    for (const WebmailMail& mail : mails)
        titlesJudged.push_back(test::judgedTitle(mail));
    EXPECT_THAT(titlesRead, UnorderedElementsAreArray(titlesJudged));

    check.pressRun();
    ASSERT_TRUE(runUntil([&] { return check.subjectsIn("Trash").size() >= expected.spam.size(); }, 60s))
        << "in Trash: " << ::testing::PrintToString(check.subjectsIn("Trash")) << "\n"
        << check.webmail().log();
    // A move taking more than it was asked for would show a moment later.
    runFor(1s);

    EXPECT_THAT(check.subjectsIn("Trash"), ElementsAreArray(expected.spam));
    EXPECT_THAT(check.subjectsIn("INBOX"), ElementsAreArray(expected.wanted));
    EXPECT_THAT(logLinesOf(check.run().logText()), UnorderedElementsAreArray(expected.logLines));
    MainWindow& window = check.window();
    EXPECT_EQ(window.statusText(StatusPanel::DayCount).toStdString(),
              "Current day: " + std::to_string(expected.spam.size()));
    EXPECT_EQ(check.checkResult(), CheckResultPanel::countsText(mails.size(), expected.spam.size(), expected.unknown));
    EXPECT_EQ(window.titlesPane().captions().size(), expected.unknown);
    EXPECT_THAT(check.run().boxes(), IsEmpty());
    saveScreenshot(window);
}

INSTANTIATE_TEST_SUITE_P(
    Inboxes, RoundcubeRunTest,
    ::testing::Values(InboxCase{"elastic", "Plain", &kPlainInbox}, InboxCase{"larry", "Plain", &kPlainInbox},
                      InboxCase{"elastic", "Hostile", &kHostileInbox}, InboxCase{"larry", "Hostile", &kHostileInbox}),
    [](const ::testing::TestParamInfo<InboxCase>& shown) { return std::string(shown.param.skin) + shown.param.name; });

class RoundcubeSkinCheckTest : public RoundcubeCheckTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Selects the row with the id `rowId` as a user's click does, in the page's own world:
    // elastic's checkbox, larry's Control-click on the subject; true when the page shows it
    // selected.
    bool selectAsUser(RoundcubeCheckRun& check, const std::string& rowId)
    {
        const QString row = QStringLiteral("document.getElementById('%1')").arg(QString::fromStdString(rowId));
        const QString script =
            std::string_view(GetParam()) == "elastic"
                ? QStringLiteral("%1.querySelector('td.selection > input').click();").arg(row)
                : QStringLiteral("var target = %1.querySelector('td.subject');"
                                 "['mousedown', 'mouseup'].forEach(function (type) {"
                                 "  target.dispatchEvent(new MouseEvent(type, {bubbles: true, cancelable: true,"
                                 "                                             ctrlKey: true, button: 0}));"
                                 "});")
                      .arg(row);
        check.evaluate(script);
        return check.evaluate(row + QStringLiteral(".classList.contains('selected')")).toBool();
    }
};

TEST_P(RoundcubeSkinCheckTest, TheLoopMovesNewSpamAfterItsCheckMailPressAndKeepsNewWantedMail)
{
    RoundcubeCheckRun check(GetParam(), webmailRules(), kShortMinute);
    check.addToInbox(kPlainInbox);
    const Expected before = expectedOf(kPlainInbox, check.run().rules());
    ASSERT_TRUE(check.signIn(kPlainInbox.size()));
    ASSERT_TRUE(check.run().startLoop(1));
    ASSERT_TRUE(runUntil([&] { return check.subjectsIn("Trash") == before.spam; }, 60s))
        << ::testing::PrintToString(check.subjectsIn("Trash"));

    // Roundcube looks for new mail itself after a move; mail that comes once that is done is on
    // the page only after the loop's next press of check-mail.
    runFor(1500ms);
    const std::vector<WebmailMail> later = {
        {"Prize Desk <prize@spam.example>", "Another WINNER notice", "Prize Desk", "Another WINNER notice"},
        {"Ann Friend <ann@friends.example>", "Lunch moved to noon", "Ann Friend", "Lunch moved to noon"},
        {"Eve <eve@example.org>", "Minutes of the meeting", "Eve", "Minutes of the meeting"},
    };
    for (const WebmailMail& mail : later)
        check.deliver(mail);
    std::vector<WebmailMail> all = kPlainInbox;
    all.insert(all.end(), later.begin(), later.end());
    const Expected after = expectedOf(all, check.run().rules());
    // One interval brings the press; the bound only ends a wait that would never end.
    EXPECT_TRUE(runUntil([&] { return check.subjectsIn("Trash") == after.spam; }, 60s))
        << ::testing::PrintToString(check.subjectsIn("Trash"));
    runFor(1s);
    check.run().stopLoop();

    EXPECT_THAT(check.subjectsIn("Trash"), ElementsAreArray(after.spam));
    EXPECT_THAT(check.subjectsIn("INBOX"), ElementsAreArray(after.wanted));
    // Each message is logged once, however many passes saw it.
    EXPECT_EQ(test::linesStartingWith(check.run().logText(), "Spam["), after.spam.size()) << check.run().logText();
    EXPECT_EQ(check.window().statusText(StatusPanel::DayCount).toStdString(),
              "Current day: " + std::to_string(after.spam.size()));
    EXPECT_THAT(check.run().boxes(), IsEmpty());
}

TEST_P(RoundcubeSkinCheckTest, ARowTheUserSelectedBeforeRunIsNotDeleted)
{
    RoundcubeCheckRun check(GetParam(), webmailRules(), kShortMinute);
    check.addToInbox(kPlainInbox);
    const Expected expected = expectedOf(kPlainInbox, check.run().rules());
    ASSERT_TRUE(check.signIn(kPlainInbox.size()));
    // "Photos from the trip", UID 3: wanted mail the user has selected.
    ASSERT_TRUE(selectAsUser(check, "rcmrowMw"));
    // The user's hand goes to "Run": in larry a second Control-click on the row within half
    // a second would be a double click, which leaves the selection as it is.
    runFor(1s);

    check.pressRun();
    ASSERT_TRUE(runUntil([&] { return check.subjectsIn("Trash").size() >= expected.spam.size(); }, 60s))
        << ::testing::PrintToString(check.subjectsIn("Trash")) << ::testing::PrintToString(check.run().boxes());
    runFor(1s);

    EXPECT_THAT(check.subjectsIn("Trash"), ElementsAreArray(expected.spam));
    EXPECT_THAT(check.subjectsIn("INBOX"), ElementsAreArray(expected.wanted));
    EXPECT_EQ(check.window().statusText(StatusPanel::DayCount).toStdString(),
              "Current day: " + std::to_string(expected.spam.size()));
}

TEST_P(RoundcubeSkinCheckTest, AnEndedSessionIsToldAndNothingIsDeleted)
{
    RoundcubeCheckRun check(GetParam(), webmailRules(), kShortMinute);
    check.addToInbox(kPlainInbox);
    ASSERT_TRUE(check.signIn(kPlainInbox.size()));
    ASSERT_GT(check.webmail().endSessions(), 0);

    // The loop's first pass and its press of check-mail meet the ended session, and the page
    // asks the user to sign in again.
    ASSERT_TRUE(check.run().startLoop(1));
    EXPECT_TRUE(runUntil([&] { return check.checkResult() == CheckResultPanel::signedOutText(); }, 60s))
        << check.checkResult().toStdString();
    EXPECT_EQ(check.read().state, browser::LayoutPageRead::State::SignedOut);
    // Another minute of the loop on the login page.
    runFor(std::chrono::milliseconds(kShortMinute + 1000));
    check.run().stopLoop();

    EXPECT_THAT(check.subjectsIn("INBOX"), ElementsAreArray(subjectsOf(kPlainInbox)));
    EXPECT_THAT(check.subjectsIn("Trash"), IsEmpty());
    EXPECT_EQ(check.checkResult(), CheckResultPanel::signedOutText());
    // The page hid the rows at the press, but its server refused the move: nothing counts.
    // (Whether the page told its error once more for the delete, or only went to its sign-in
    // page, depends on which of the loop's requests met the ended session first.)
    EXPECT_EQ(check.window().statusText(StatusPanel::DayCount).toStdString(), "Current day: 0");
    const auto told = std::count_if(check.run().boxes().begin(), check.run().boxes().end(), [](const ShownBox& box) {
        return box.text.startsWith(QStringLiteral("The site did not confirm the delete (")) &&
               box.text.endsWith(QStringLiteral("): nothing was counted as deleted."));
    });
    EXPECT_EQ(told, 1) << ::testing::PrintToString(check.run().boxes());
}

INSTANTIATE_TEST_SUITE_P(Skins, RoundcubeSkinCheckTest, ::testing::Values("elastic", "larry"));

} // namespace
} // namespace quellix::ui
