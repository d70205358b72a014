// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a display of its own (Xvfb), seen as the window system shows it: the
// captions a window manager reads, its boxes while they are open, and the tray.
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "support/virtual_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quellix {
namespace {

using test::ProgramRun;
using test::waitFor;
using Titles = std::vector<std::string>;

// A display of the test's own, the program's folder and the user's folders.
class WindowSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(display.failure(), "");
        test::makeRuntimeFolder(userFolder);
    }

    test::VirtualDisplay display;
    const test::TempFolder programFolder;
    const test::TempFolder userFolder;
};

// Without a start page the start shows its error box. While it is open the program is started
// again: the second copy says why it ends, in a box captioned exactly "Error", and the first
// answers with its empty notice over the box of its start.
TEST_F(WindowSystem, BoxesKeepTheirCaptionsAndAStartBoxDoesNotHoldUpTheAnswerToASecondStart)
{
    test::installProgram(programFolder, QUELLIX_PROGRAM, false);

    ProgramRun first(programFolder, userFolder, "", display.name());
    ASSERT_TRUE(first.process().waitForStarted());
    const qint64 firstCopy = first.process().processId();
    ASSERT_TRUE(waitFor([&] { return display.titlesOf(firstCopy) == Titles{"Quellix"}; }))
        << "the box of the start did not show";

    ProgramRun second(programFolder, userFolder, "", display.name());
    ASSERT_TRUE(second.process().waitForStarted());
    const qint64 secondCopy = second.process().processId();
    EXPECT_TRUE(waitFor([&] { return !display.titlesOf(secondCopy).empty(); }));
    EXPECT_EQ(display.titlesOf(secondCopy), Titles{"Error"});

    EXPECT_TRUE(waitFor([&] { return display.titlesOf(firstCopy).size() == 2; })) << "no answer to the second start";
    EXPECT_EQ(display.titlesOf(firstCopy), (Titles{"Quellix", "Quellix"}));
}

// The panel comes after the program, as at login: the icon goes into the tray all the same,
// and the close box then puts the window away into it.
TEST_F(WindowSystem, ATrayThatComesLaterTakesTheIconAndTheCloseBoxThenHidesTheWindow)
{
    test::installProgram(programFolder, QUELLIX_PROGRAM);

    ProgramRun run(programFolder, userFolder, "boxes.log", display.name());
    ASSERT_TRUE(run.process().waitForStarted());
    const qint64 program = run.process().processId();
    ASSERT_TRUE(waitFor([&] { return display.titlesOf(program) == Titles{"Quellix"}; })) << "the window did not show";

    const xcb_window_t window = display.windowsOf(program).at(0).id;

    display.startTray();
    EXPECT_TRUE(waitFor([&] { return display.dockRequests() > 0; })) << "the icon never came to the tray";
    display.closeWindow(window);
    EXPECT_TRUE(waitFor([&] {
        for (const test::ShownWindow& shown : display.windowsOf(program)) {
            if (shown.id == window)
                return false;
        }
        return true;
    })) << "the window was not put away";
    EXPECT_EQ(run.process().state(), QProcess::Running);
    EXPECT_EQ(run.messages(), "");
}

// The first close into the tray says that Quellix runs on there, in a notice that the display
// shows as a window of its own (a tray's balloon); a later run for the same user closes
// without one.
TEST_F(WindowSystem, TheFirstCloseIntoTheTrayIsToldOncePerUser)
{
    test::installProgram(programFolder, QUELLIX_PROGRAM);
    display.startTray();
    // Runs the program and closes its window into the tray: whether a notice then shows.
    const auto noticeAfterClose = [&] {
        // The tray keeps the earlier run's request: this run's icon is docked once there is one more.
        const auto docked = display.dockRequests();
        ProgramRun run(programFolder, userFolder, "boxes.log", display.name());
        EXPECT_TRUE(run.process().waitForStarted());
        const qint64 program = run.process().processId();
        EXPECT_TRUE(waitFor([&] { return display.titlesOf(program) == Titles{"Quellix"}; }));
        const xcb_window_t window = display.windowsOf(program).at(0).id;
        EXPECT_TRUE(waitFor([&] { return display.dockRequests() > docked; }));
        display.closeWindow(window);
        // The program's windows but its tray icon, which this tray never takes in.
        const auto shown = [&] {
            std::vector<test::ShownWindow> windows = display.windowsOf(program);
            std::erase_if(windows, [&](const test::ShownWindow& w) { return display.isTrayIcon(w.id); });
            return windows;
        };
        EXPECT_TRUE(waitFor([&] {
            const std::vector<test::ShownWindow> now = shown();
            return std::none_of(now.begin(), now.end(), [&](const test::ShownWindow& w) { return w.id == window; });
        })) << "the window was not put away";
        // Any window of the program's now is the notice.
        const bool notice = waitFor([&] { return !shown().empty(); }, 3000);
        EXPECT_EQ(run.messages(), "");
        return notice;
    };
    EXPECT_TRUE(noticeAfterClose());
    EXPECT_FALSE(noticeAfterClose());
}

} // namespace
} // namespace quellix
