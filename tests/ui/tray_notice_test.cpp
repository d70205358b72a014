// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tray_notice.h"

#include "support/temp_folder.h"
#include "ui/desktop_notices.h"
#include "ui/program_settings.h"

#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include <vector>

namespace quellix::ui {
namespace {

// Diverts desktop notices into a list, so that tests can count them and read their text.
class TrayNoticeTest : public ::testing::Test {
protected:
    TrayNoticeTest()
    {
        setDesktopNoticeInterceptor([this](const QString& text) { notices.push_back(text); });
    }
    // The interceptor captures this fixture, so it is cleared before the members it writes to are
    // destroyed.
    ~TrayNoticeTest() override { setDesktopNoticeInterceptor({}); }

    test::TempFolder folder;
    // Initialized from the folder, which therefore has to be declared first.
    const std::string settingsFile = folder.file("config/settings.reg");
    QSystemTrayIcon icon;
    std::vector<QString> notices;
};

TEST_F(TrayNoticeTest, TheFirstCloseOfAUserIsToldAndNoLaterOneInThisRunOrTheNext)
{
    {
        // The scope ends this store before the next one opens the same file.
        SettingsStore settings(settingsFile);
        TrayNotice::tellOnce(settings, icon);
        TrayNotice::tellOnce(settings, icon);
        // Comparing the whole list proves both the text and that the second call added nothing.
        ASSERT_EQ(notices, std::vector<QString>{TrayNotice::text()});
        EXPECT_EQ(settings.readNumber(kProgramKey, kTrayNoticeShownValue), 1U);
    }
    // A new run reads what the first one kept.
    SettingsStore nextRun(settingsFile);
    TrayNotice::tellOnce(nextRun, icon);
    EXPECT_EQ(notices.size(), 1U);
    // Another user, with settings of their own, is told.
    SettingsStore otherUser(folder.file("other/settings.reg"));
    TrayNotice::tellOnce(otherUser, icon);
    EXPECT_EQ(notices.size(), 2U);
}

} // namespace
} // namespace quellix::ui
