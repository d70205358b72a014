// SPDX-License-Identifier: GPL-3.0-or-later
// `cmake --install` into an empty prefix: the tree a package ships, checked by the desktop's
// own validators, and the installed program reading its pages from share/quellix/ while the
// user's files go to the user's data folder.
#include "packaging/installed_tree.h"
#include "platform/io_error.h"
#include "support/file_bytes.h"
#include "support/file_mode.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"
#include "ui/message_boxes.h"

#include <QFileInfo>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace quellix {
namespace {

void install(const test::TempFolder& prefix)
{
    const test::ToolRun run = test::runTool({QStringLiteral("cmake"), QStringLiteral("--install"),
                                             QStringLiteral(QUELLIX_BUILD_DIR), QStringLiteral("--prefix"),
                                             QString::fromStdString(prefix.path())});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
}

TEST(InstalledTree, HoldsTheProgramsThePagesTheDesktopFilesAndTheManualPages)
{
    const test::TempFolder prefix;
    ASSERT_NO_FATAL_FAILURE(install(prefix));

    EXPECT_EQ(test::filesBelow(prefix.path()), test::expectedInstalledTree());
    for (const char* program : {"bin/quellix", "bin/quellix-rules", "bin/demo-mailbox"})
        EXPECT_TRUE(QFileInfo(QString::fromStdString(prefix.file(program))).isExecutable()) << program;
    for (const int pixels : test::kIconSizes)
        EXPECT_EQ(QImage(QString::fromStdString(prefix.file(test::iconPath(pixels)))).size(), QSize(pixels, pixels));
    EXPECT_EQ(test::readFileBytes(prefix.file("share/quellix/index.html")),
              test::readFileBytes(QUELLIX_SOURCE_DIR "/src/app/index.html"));
    const test::ToolRun version = test::runTool({QString::fromStdString(prefix.file("bin/quellix")),
                                                 QStringLiteral("--version")});
    EXPECT_EQ(version.out.substr(0, version.out.find('\n')), "quellix " QUELLIX_VERSION);
}

TEST(InstalledTree, PassesTheValidatorsOfTheDesktopEntryTheMetainfoAndTheManualPages)
{
    const test::TempFolder prefix;
    ASSERT_NO_FATAL_FAILURE(install(prefix));

    const test::ToolRun entry =
        test::runTool({QStringLiteral("desktop-file-validate"),
                       QString::fromStdString(prefix.file("share/applications/" + test::kAppId + ".desktop"))});
    EXPECT_EQ(entry.exitCode, 0);
    EXPECT_EQ(entry.out + entry.err, "");

    // The metainfo on its own, and with the desktop entry and icons it names in the tree. Only
    // pedantic remarks may remain ("P:", such as the capitals of the id), never an error, a
    // warning or an info.
    for (const QStringList& command :
         {QStringList{QStringLiteral("appstreamcli"), QStringLiteral("validate"), QStringLiteral("--no-net"),
                      QString::fromStdString(prefix.file("share/metainfo/" + test::kAppId + ".metainfo.xml"))},
          QStringList{QStringLiteral("appstreamcli"), QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
                      QString::fromStdString(prefix.path())}}) {
        SCOPED_TRACE(command.join(u' ').toStdString());
        const test::ToolRun metainfo = test::runTool(command);
        EXPECT_EQ(metainfo.exitCode, 0) << metainfo.out << metainfo.err;
        for (const char* kind : {"E: ", "W: ", "I: "})
            EXPECT_EQ(metainfo.out.find(kind), std::string::npos) << metainfo.out;
        EXPECT_NE(metainfo.out.find("Validation was successful"), std::string::npos) << metainfo.out;
    }

    for (const std::string& page : test::kManualPages) {
        SCOPED_TRACE(page);
        const test::ToolRun manual = test::runTool({QStringLiteral("man"), QStringLiteral("--warnings"),
                                                    QStringLiteral("-E"), QStringLiteral("UTF-8"), QStringLiteral("-l"),
                                                    QString::fromStdString(prefix.file("share/man/man1/" + page))});
        EXPECT_EQ(manual.exitCode, 0);
        EXPECT_EQ(manual.err, "");
        EXPECT_NE(manual.out.find("NAME"), std::string::npos);
    }
}

// The installed program started by a user whose data folder is empty: the damaged settings
// file makes the program say so once its window is made, after any earlier box, so the boxes
// before that one tell how the start went.
TEST(InstalledTree, ReadsItsPagesFromShareAndKeepsTheUsersFilesInTheDataFolder)
{
    const test::TempFolder prefix;
    ASSERT_NO_FATAL_FAILURE(install(prefix));
    const struct {
        const char* how;
        bool unreadableRuleFile;
        std::string boxesBefore;
        mode_t folderMode;
    } cases[] = {
        // Any failure to find the start page would show as a box. The folder is made for the
        // user alone.
        {"a fresh user", false, "", 0700},
        // A spam list that is a folder: the program read its rules from the data folder, which
        // was there already and keeps its mode.
        {"a rule file there cannot be read", true,
         "Quellix\t" + ui::withFullStop(QString::fromStdString(fileErrorText(EISDIR))).toStdString() + "\n", 0750},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const test::TempFolder user;
        std::filesystem::create_directories(user.file("runtime"));
        std::filesystem::permissions(user.file("runtime"), std::filesystem::perms::owner_all);
        std::filesystem::create_directories(user.file("config/Quellix"));
        test::writeFileBytes(user.file("config/Quellix/settings.reg"), "");
        const std::string userFolder = user.file("data/quellix/");
        if (c.unreadableRuleFile) {
            std::filesystem::create_directories(userFolder + "spam_list.dat");
            std::filesystem::permissions(userFolder, std::filesystem::perms(0750));
        }

        test::ProgramRun run(prefix.file("bin/quellix"), user, "boxes.log");
        ASSERT_TRUE(test::waitFor([&] { return run.messages().find("settings.reg.damaged") != std::string::npos; }))
            << run.messages();

        const std::string boxes = run.messages();
        EXPECT_EQ(boxes.substr(0, boxes.find("Quellix\tThe settings file")), c.boxesBefore);
        EXPECT_EQ(test::modeOf(userFolder), c.folderMode);
        // Nothing was written into the installed tree.
        EXPECT_EQ(test::filesBelow(prefix.path()), test::expectedInstalledTree());
    }
}

} // namespace
} // namespace quellix
