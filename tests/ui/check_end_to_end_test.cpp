// The whole check, end to end: the real main window with the real browser engine on the demo
// mailbox over loopback, the loop started as a user starts it.
#include "browser/web_browser.h"
#include "checking/classification.h"
#include "checking/test_clock.h"
#include "demo/demo_server.h"
#include "rules/rule_file.h"
#include "support/dialog_answers.h"
#include "support/event_loop.h"
#include "support/file_bytes.h"
#include "support/page_loads.h"
#include "support/temp_folder.h"
#include "text/ascii_case.h"
#include "ui/check_commands.h"
#include "ui/entry_list_view.h"
#include "ui/interval_dialog.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"

#include <QSpinBox>
#include <QToolButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace quellix::ui {
namespace {

using namespace std::chrono_literals;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

using test::runFor;
using test::runUntil;

std::vector<int> idsOf(const demo::Mailbox& mailbox, demo::MailKind kind)
{
    std::vector<int> ids;
    for (const demo::Message& message : mailbox.messages())
        if (message.mail.kind == kind)
            ids.push_back(message.id);
    return ids;
}

std::size_t linesStartingWith(const std::string& text, const std::string& start)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        if (text.compare(at, start.size(), start) == 0)
            ++count;
        if (text.find('\n', at) == std::string::npos)
            break;
    }
    return count;
}

TEST(CheckEndToEnd, TheLoopDeletesTheSpamOfTheDemoMailboxAndKeepsTheRest)
{
    std::vector<ShownBox> boxes;
    setMessageBoxInterceptor([&boxes](const ShownBox& box) { boxes.push_back(box); });
    test::TempFolder folder;
    const RuleLists rules = demo::suggestedRules();
    for (const RuleListId id : kAllRuleLists)
        writeRuleFile(rules[id], folder.file(std::string(ruleFileName(id))));
    test::writeFileBytes(folder.file("index.html"), "<p>Quellix</p>");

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
            spamLines.push_back("Spam[12/15/2026]: " + message.mail.sender + "->" + title + " |||");
        else if (!checking::matchesAnyRule(rules, title, message.mail.sender)) {
            unknownTitles.push_back(title);
            unknownSenders.push_back(message.mail.sender);
        }
    }
    ASSERT_FALSE(spamIds.empty());
    ASSERT_FALSE(unknownTitles.empty());

    demo::DemoServer server;
    ASSERT_TRUE(server.listen(0)) << server.errorString().toStdString();

    SettingsStore settings(folder.file("config/settings.reg"));
    const test::ManualClock clock(test::localTime(2026, 12, 15, 9, 30));
    MainWindowSetup setup;
    setup.programFolder = folder.path();
    setup.settings = &settings;
    setup.autostart = Autostart(folder.file("autostart"));
    setup.clock = clock.clock();
    MainWindow window(std::move(setup));
    IntervalDialog dialog(settings);
    const CheckCommands commands(window, dialog);
    test::PageLoads pages(window.browser());
    window.show();
    ASSERT_TRUE(runUntil([&] { return pages.count() == 1; }, 20s)) << "the start page";

    ASSERT_TRUE(pages.navigate(server.inboxUrl().toString().toStdString(), 20s)) << "the inbox";

    // "Start Chk", then one minute in the dialog and "OK".
    {
        test::DialogAnswers answers{&dialog};
        answers.then([](QDialog& shown) {
            test::child<QSpinBox>(shown, "SpinEdit1").setValue(1);
            test::click(shown, "Button1");
        });
        window.toolButton("ToolButton10").click();
    }
    ASSERT_TRUE(window.toolButton("ToolButton10").isChecked());

    // About 100 ms later the loop presses check-mail; the reload is checked and the spam
    // deleted, which reloads the inbox once more. The next press is a minute away.
    const auto spamLeft = [&server] { return idsOf(server.mailbox(), demo::MailKind::Spam); };
    ASSERT_TRUE(runUntil([&] { return server.mailbox().waitingCount() < demo::Mailbox::seeded().waitingCount()
                                      && spamLeft().empty() && pages.count() >= 4; },
                         45s))
        << "spam left: " << spamLeft().size() << ", pages completed: " << pages.count();
    // The check of the reload after the deletion, too, has its turn.
    runFor(500ms);

    EXPECT_THAT(idsOf(server.mailbox(), demo::MailKind::Wanted), UnorderedElementsAreArray(wantedIds));
    const std::string log = test::readFileBytes(folder.file("log.txt"));
    for (const std::string& line : spamLines)
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nnot in:\n" << log;
    EXPECT_EQ(linesStartingWith(log, "Spam["), spamLines.size()) << log; // each logged once
    EXPECT_EQ(window.statusText(1).toStdString(), "Current day: " + std::to_string(spamIds.size()));
    EXPECT_EQ(window.titlesPane().captions(), unknownTitles);
    EXPECT_EQ(window.sendersPane().captions(), unknownSenders);
    EXPECT_THAT(boxes, IsEmpty());

    window.toolButton("ToolButton12").click();
    setMessageBoxInterceptor({});
}

} // namespace
} // namespace quellix::ui
