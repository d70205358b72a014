// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real main window with the real browser engine and the real check commands, in a program
// folder of its own that holds the demo mailbox's suggested rules (or the rules of a test's
// own, with the site layouts it gives the window), driven as a user drives it: what the
// end-to-end checks and the soak run share.
#include "browser/web_browser.h"
#include "checking/check_loop.h"
#include "checking/test_clock.h"
#include "demo/demo_server.h"
#include "demo/mailbox.h"
#include "mailpage/site_layout.h"
#include "platform/settings_store.h"
#include "rules/rule_file.h"
#include "rules/rule_lists.h"
#include "support/dialog_answers.h"
#include "support/event_loop.h"
#include "support/file_bytes.h"
#include "support/page_loads.h"
#include "support/temp_folder.h"
#include "support/window_controls.h"
#include "ui/check_commands.h"
#include "ui/interval_dialog.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/object_names.h"

#include <QSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quellix::ui {

// A box as a failed expectation names it.
inline void PrintTo(const ShownBox& box, std::ostream* out)
{
    *out << "box \"" << box.caption.toStdString() << "\": " << box.text.toStdString();
}

} // namespace quellix::ui

namespace quellix::test {

// The ids of the messages of this kind, in page order.
inline std::vector<int> idsOf(const demo::Mailbox& mailbox, demo::MailKind kind)
{
    std::vector<int> ids;
    for (const demo::Message& message : mailbox.messages())
        if (message.mail.kind == kind)
            ids.push_back(message.id);
    return ids;
}

// How many lines of `text` begin with `start`.
inline std::size_t linesStartingWith(const std::string& text, const std::string& start)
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

class DemoCheckRun {
public:
    // The day the clock shows all along, as the log's day stamps write it.
    static constexpr const char* kDayStamp = "12/15/2026";

    // `millisecondsPerMinute`: how long a minute of the loop lasts.
    explicit DemoCheckRun(int millisecondsPerMinute = checking::kMillisecondsPerMinute)
        : DemoCheckRun(demo::suggestedRules(), {}, millisecondsPerMinute)
    {
    }
    // With `rules` in the program folder and the window knowing `siteLayouts`.
    DemoCheckRun(RuleLists rules, std::vector<mailpage::SiteLayout> siteLayouts,
                 int millisecondsPerMinute = checking::kMillisecondsPerMinute)
        : rules_(std::move(rules)), siteLayouts_(std::move(siteLayouts)),
          commands_(window_, dialog_, millisecondsPerMinute)
    {
        ui::setMessageBoxInterceptor([this](const ui::ShownBox& box) { boxes_.push_back(box); });
    }
    ~DemoCheckRun() { ui::setMessageBoxInterceptor({}); }
    DemoCheckRun(const DemoCheckRun&) = delete;
    DemoCheckRun& operator=(const DemoCheckRun&) = delete;

    const RuleLists& rules() const { return rules_; }
    ui::MainWindow& window() { return window_; }
    PageLoads& pages() { return pages_; }
    SettingsStore& settings() { return settings_; }
    checking::Clock clock() const { return clock_.clock(); }
    // Every error box and notice the run showed, none answered by a user.
    const std::vector<ui::ShownBox>& boxes() const { return boxes_; }
    std::string logText() const { return readFileBytes(folder_.file("log.txt")); }

    // Shows the window and waits for its start page.
    ::testing::AssertionResult showWindow()
    {
        window_.show();
        if (!runUntil([&] { return pages_.count() == 1; }, std::chrono::seconds(20)))
            return ::testing::AssertionFailure() << "the start page did not load";
        return ::testing::AssertionSuccess();
    }

    // Shows the window, waits for its start page, then goes to the inbox of `server`.
    ::testing::AssertionResult openInbox(const demo::DemoServer& server)
    {
        if (const ::testing::AssertionResult shown = showWindow(); !shown)
            return shown;
        if (!pages_.navigate(server.inboxUrl().toString().toStdString(), std::chrono::seconds(20)))
            return ::testing::AssertionFailure() << "the inbox did not load";
        return ::testing::AssertionSuccess();
    }

    // "Start Chk", then `minutes` in the dialog and "OK": the loop is on once the button
    // stays down.
    ::testing::AssertionResult startLoop(int minutes)
    {
        {
            DialogAnswers answers{&dialog_};
            answers.then([minutes](QDialog& shown) {
                child<QSpinBox>(shown, "SpinEdit1").setValue(minutes);
                click(shown, "Button1");
            });
            test::toolButton(window_, ui::object_names::kStartLoopButton).click();
        }
        if (!test::toolButton(window_, ui::object_names::kStartLoopButton).isChecked())
            return ::testing::AssertionFailure() << "\"Start Chk\" did not stay down";
        return ::testing::AssertionSuccess();
    }

    // "Stop Chk".
    void stopLoop() { test::toolButton(window_, ui::object_names::kStopLoopButton).click(); }

private:
    // The rule files and the start page, written before the window reads them.
    static std::string preparedFolder(const TempFolder& folder, const RuleLists& rules)
    {
        for (const RuleListId id : kAllRuleLists)
            writeRuleFile(rules[id], folder.file(std::string(ruleFileName(id))));
        writeFileBytes(folder.file("index.html"), "<p>Quellix</p>");
        return folder.path();
    }

    ui::MainWindowSetup setup()
    {
        ui::MainWindowSetup setup;
        setup.programFolder = programFolder_;
        setup.settings = &settings_;
        setup.autostart = Autostart(folder_.file("autostart"));
        setup.clock = clock_.clock();
        setup.siteLayouts = siteLayouts_;
        return setup;
    }

    std::vector<ui::ShownBox> boxes_;
    TempFolder folder_;
    RuleLists rules_;
    std::vector<mailpage::SiteLayout> siteLayouts_;
    std::string programFolder_ = preparedFolder(folder_, rules_);
    SettingsStore settings_{folder_.file("config/settings.reg")};
    ManualClock clock_{localTime(2026, 12, 15, 9, 30)};
    ui::MainWindow window_{setup()};
    ui::IntervalDialog dialog_{settings_};
    ui::CheckCommands commands_;
    PageLoads pages_{window_.browser()};
};

} // namespace quellix::test
