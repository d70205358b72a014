// SPDX-License-Identifier: GPL-3.0-or-later
// The whole check, end to end: the real main window with the real browser engine on the demo
// mailbox over loopback, the loop started as a user starts it.
#include "checking/classification.h"
#include "demo/demo_server.h"
#include "text/ascii_case.h"
#include "ui/demo_check_run.h"
#include "ui/harvest_pane_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace quellix::ui {
namespace {

using namespace std::chrono_literals;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

using test::idsOf;
using test::runFor;
using test::runUntil;

TEST(CheckEndToEnd, TheLoopDeletesTheSpamOfTheDemoMailboxAndKeepsTheRest)
{
    test::DemoCheckRun run;
    const RuleLists& rules = run.rules();

    // What the first press of the check-mail button leaves in the inbox: the spam of it is
    // what the check must delete, the rest what it must keep.
    demo::Mailbox afterPress = demo::Mailbox::seeded();
    afterPress.checkMail();
    const std::vector<int> spamIds = idsOf(afterPress, demo::MailKind::Spam);
    const std::vector<int> wantedIds = idsOf(afterPress, demo::MailKind::Wanted);
    std::vector<std::string> spamLines;
    std::vector<std::string> unknownTitles;
    std::vector<std::string> unknownSenders;
    for (const demo::Message& message : afterPress.messages()) {
        const std::string title = text::lowerAscii(message.mail.title);
        if (message.mail.kind == demo::MailKind::Spam)
            spamLines.push_back(std::string("Spam[") + test::DemoCheckRun::kDayStamp + "]: " + message.mail.sender +
                                "->" + title + " |||");
        else if (!checking::matchesAnyRule(rules, title, message.mail.sender)) {
            unknownTitles.push_back(title);
            unknownSenders.push_back(message.mail.sender);
        }
    }
    ASSERT_FALSE(spamIds.empty());
    ASSERT_FALSE(unknownTitles.empty());

    demo::DemoServer server;
    ASSERT_TRUE(server.listen(0)) << server.errorString().toStdString();
    ASSERT_TRUE(run.openInbox(server));
    ASSERT_TRUE(run.startLoop(1));

    // About 100 ms later the loop presses check-mail; the reload is checked and the spam
    // deleted, which reloads the inbox once more. The next press is a minute away.
    MainWindow& window = run.window();
    const auto spamLeft = [&server] { return idsOf(server.mailbox(), demo::MailKind::Spam); };
    ASSERT_TRUE(runUntil(
        [&] {
            return server.mailbox().waitingCount() < demo::Mailbox::seeded().waitingCount() && spamLeft().empty() &&
                   run.pages().count() >= 4;
        },
        45s))
        << "spam left: " << spamLeft().size() << ", pages completed: " << run.pages().count();
    // The check of the reload after the deletion, too, has its turn.
    runFor(500ms);

    EXPECT_THAT(idsOf(server.mailbox(), demo::MailKind::Wanted), UnorderedElementsAreArray(wantedIds));
    const std::string log = run.logText();
    for (const std::string& line : spamLines)
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nnot in:\n" << log;
    EXPECT_EQ(test::linesStartingWith(log, "Spam["), spamLines.size()) << log; // each logged once
    EXPECT_EQ(window.statusText(StatusPanel::DayCount).toStdString(), "Current day: " + std::to_string(spamIds.size()));
    EXPECT_EQ(window.titlesPane().captions(), unknownTitles);
    EXPECT_EQ(window.sendersPane().captions(), unknownSenders);
    EXPECT_THAT(run.boxes(), IsEmpty());

    run.stopLoop();
}

} // namespace
} // namespace quellix::ui
