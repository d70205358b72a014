// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

#include <QFileInfo>
#include <QImage>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quellix {
namespace {

// Runs the real install and uninstall scripts against a temporary home and checks what they leave
// on disk. Each case sets XDG_DATA_HOME differently and then takes the same path: install, compare
// with the build and source trees, add files of the user's, install again, uninstall, uninstall
// with --all. The order matters, since every step works on what the one before left behind. The
// cases share one home, and the last two also the same data folder, so a case has to end with its
// program folder gone for the next to start clean.
const std::string kBuild = QUELLIX_BUILD_DIR;
const std::vector<std::string> kProgramFiles = {"index.html", "quellix", "quellix-help.html", "quellix-rules"};
// This list and the next are compared with folder listings as they stand, so keep them in sorted
// order when adding a name.
const std::vector<std::string> kShippedLayouts = {"roundcube-elastic.json", "roundcube-larry.json"};
const std::vector<std::string> kShippedProviders = {"fastmail.json", "gmail.json",       "gmx.json",
                                                    "icloud.json",   "mailbox.org.json", "microsoft.json",
                                                    "posteo.json",   "web.de.json",      "yahoo.json"};
constexpr std::array kIconSizes{16, 32, 48, 64, 128, 256};

// Runs scripts/install or scripts/uninstall for a user whose home is `home`, with
// XDG_DATA_HOME as given (nullopt: not set). Returns what it printed.
std::string runScript(const std::string& script, const QStringList& arguments, const std::string& home,
                      const std::optional<std::string>& dataHome)
{
    // Starts out empty, not as a copy of the test's own environment, so a variable set in the
    // tester's session is not handed on. PATH is passed so that the script finds its tools.
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    environment.insert("HOME", QString::fromStdString(home));
    // With nullopt the variable is left out altogether, which is not the same as setting it to an
    // empty text.
    if (dataHome)
        environment.insert("XDG_DATA_HOME", QString::fromStdString(*dataHome));
    const test::ToolRun run =
        test::runTool(QStringList{QStringLiteral(QUELLIX_SOURCE_DIR "/scripts/") + QString::fromStdString(script)} +
                          arguments,
                      environment);
    const std::string output = run.out + run.err;
    // An ASSERT would not compile in a function that returns a value, so after a failed script the
    // caller goes on and its later checks may fail too.
    EXPECT_EQ(run.exitCode, 0) << script << ": " << output;
    return output;
}

// Gives the first matching line without its newline. When there is none, the text returned names
// the missing start, so the failed comparison explains itself.
std::string lineStartingWith(const std::string& text, const std::string& start)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Searching backwards from position 0 can match only at the start of the line: "Exec="
        // does not match the line "TryExec=...".
        if (line.rfind(start, 0) == 0)
            return line;
        // A last line without a newline ends here. Going on would add 1 to npos, which wraps to 0,
        // and the loop would begin again at the top for ever.
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return "(no line " + start + ")";
}

bool exists(const std::string& path)
{
    // The link itself is looked at, not its target, so a dangling link left by an uninstall still
    // counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

TEST(InstallScript, LaysOutTheProgramLauncherAndIconAndUninstallKeepsTheUsersFiles)
{
    const test::TempFolder home;
    const struct {
        const char* how;
        std::optional<std::string> dataHome;
        std::string dataFolder;
        // The launcher's Exec value: the program's path quoted, "%" doubled.
        std::string exec;
    } cases[] = {
        {"data folder with a blank and a %", home.file("my data 100%"), home.file("my data 100%"),
         "\"" + home.file("my data 100%%/quellix/quellix") + "\""},
        {"no data folder set", std::nullopt, home.file(".local/share"),
         "\"" + home.file(".local/share/quellix/quellix") + "\""},
        {"a relative data folder is ignored", "relative/data", home.file(".local/share"),
         "\"" + home.file(".local/share/quellix/quellix") + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string folder = c.dataFolder + "/quellix/";
        const std::string launcher = c.dataFolder + "/applications/io.github.quellix.Quellix.desktop";
        const auto icon = [&](int pixels) {
            return c.dataFolder + "/icons/hicolor/" + std::to_string(pixels) + "x" + std::to_string(pixels) +
                   "/apps/io.github.quellix.Quellix.png";
        };

        runScript("install", {"--from", QString::fromStdString(kBuild)}, home.path(), c.dataHome);

        // The program's own files, shipped layouts and providers, and nothing else from the
        // build's program folder.
        std::vector<std::string> installed = kProgramFiles;
        installed.push_back("layouts");
        installed.push_back("providers");
        // The two folder names belong in the middle: index.html, layouts, providers, quellix,
        // quellix-help.html, quellix-rules.
        std::sort(installed.begin(), installed.end());
        EXPECT_EQ(test::fileNamesIn(folder), installed);
        for (const std::string& name : kProgramFiles)
            EXPECT_EQ(test::readFileBytes(folder + name), test::readFileBytes(kBuild + "/program/" + name)) << name;
        EXPECT_EQ(test::fileNamesIn(folder + "layouts"), kShippedLayouts);
        for (const std::string& name : kShippedLayouts)
            EXPECT_EQ(test::readFileBytes(folder + "layouts/" + name),
                      test::readFileBytes(QUELLIX_SOURCE_DIR "/share/quellix/layouts/" + name))
                << name;
        // As the build made them, with the client ids it was given.
        EXPECT_EQ(test::fileNamesIn(folder + "providers"), kShippedProviders);
        for (const std::string& name : kShippedProviders)
            EXPECT_EQ(test::readFileBytes(folder + "providers/" + name),
                      test::readFileBytes(kBuild + "/program/providers/" + name))
                << name;
        // Equal bytes say nothing about the file mode, so the two programs are checked for it
        // separately.
        EXPECT_TRUE(QFileInfo(QString::fromStdString(folder + "quellix")).isExecutable());
        EXPECT_TRUE(QFileInfo(QString::fromStdString(folder + "quellix-rules")).isExecutable());

        const std::string entry = test::readFileBytes(launcher);
        EXPECT_EQ(lineStartingWith(entry, "Exec="), "Exec=" + c.exec);
        // Unlike Exec, this value is the bare path: in the first case it holds "my data 100%" with
        // a single "%" and no quotes.
        EXPECT_EQ(lineStartingWith(entry, "TryExec="), "TryExec=" + folder + "quellix");
        EXPECT_EQ(lineStartingWith(entry, "Icon="), "Icon=io.github.quellix.Quellix");
        EXPECT_EQ(lineStartingWith(entry, "Type="), "Type=Application");
        const test::ToolRun validation = test::runTool({QStringLiteral("desktop-file-validate"),
                                                        QString::fromStdString(launcher)});
        EXPECT_EQ(validation.exitCode, 0);
        // The validator can print warnings or hints and still exit with 0, so its silence is
        // required as well.
        EXPECT_EQ(validation.out + validation.err, "");
        for (const int pixels : kIconSizes) {
            // An icon that is missing or unreadable loads as a null image of size 0x0, so this one
            // comparison covers that too.
            const QImage picture(QString::fromStdString(icon(pixels)));
            EXPECT_EQ(picture.size(), QSize(pixels, pixels)) << icon(pixels);
        }

        // The user's rules, log and own layouts and providers survive installing again and
        // uninstalling.
        test::writeFileBytes(folder + "spam_list.dat", "rules");
        test::writeFileBytes(folder + "log.txt", "log");
        test::writeFileBytes(folder + "layouts/my-webmail.json", "mine");
        test::writeFileBytes(folder + "providers/my-mail.json", "my provider");
        // This time the script runs over a finished installation, and it must neither fail nor
        // empty the layouts and providers folders before filling them.
        runScript("install", {"--from", QString::fromStdString(kBuild)}, home.path(), c.dataHome);
        EXPECT_EQ(test::readFileBytes(folder + "layouts/my-webmail.json"), "mine");
        EXPECT_EQ(test::readFileBytes(folder + "providers/my-mail.json"), "my provider");
        runScript("uninstall", {}, home.path(), c.dataHome);
        // Both subfolders remain because each still holds a file of the user's; the shipped files
        // beside those are gone.
        EXPECT_EQ(test::fileNamesIn(folder),
                  (std::vector<std::string>{"layouts", "log.txt", "providers", "spam_list.dat"}));
        EXPECT_EQ(test::fileNamesIn(folder + "layouts"), std::vector<std::string>{"my-webmail.json"});
        EXPECT_EQ(test::fileNamesIn(folder + "providers"), std::vector<std::string>{"my-mail.json"});
        EXPECT_EQ(test::readFileBytes(folder + "spam_list.dat"), "rules");
        EXPECT_FALSE(exists(launcher));
        for (const int pixels : kIconSizes)
            EXPECT_FALSE(exists(icon(pixels))) << pixels;

        // Asked to, it takes them too.
        runScript("uninstall", {"--all"}, home.path(), c.dataHome);
        // The plain uninstall has already removed the program's files, so --all must also succeed
        // when only the user's are left.
        EXPECT_FALSE(exists(folder));
    }
}

} // namespace
} // namespace quellix
