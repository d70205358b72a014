// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/autostart.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/scoped_environment.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quellix {
namespace {

using test::TempFolder;

// Checks the switch that starts the program at login, by letting it write desktop entries into
// temporary folders and reading them back. A small reader undoes the two layers of escaping in the
// Exec line, so the path tests compare what a desktop would run, while one test pins the exact
// text. The rest covers the entry's keys, file modes, replacing and removing, folders that refuse
// a write, and the choice of the default folder from XDG_CONFIG_DIRS. Both kinds of refusal must
// end in the one message below.
const std::string kRefusal = "Failed to create key Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The line ends are dropped and blank lines are kept as empty strings; a last line without a line
// end still counts, and empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Only the first Exec line is looked at. The text returned when there is none does not start with
// a quote, so it can never read back as a path, and it shows up plainly in the failure message.
std::string execValueIn(const std::string& entryPath)
{
    for (const std::string& line : linesOf(test::readFileBytes(entryPath)))
        if (line.rfind("Exec=", 0) == 0)
            return line.substr(5);
    return "(no Exec line)";
}

// How the desktop reads an Exec value back: first the file's escapes of string values,
// then the quoting of one argument. Nullopt for anything these rules do not allow.
std::optional<std::string> unescapeValue(const std::string& value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            text += value[i];
            continue;
        }
        // Steps onto the escaped character, so an escaped backslash followed by n reads as a
        // backslash and an n, not as a line break. A backslash at the very end escapes nothing and
        // is refused.
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case '\\':
            text += '\\';
            break;
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        case 's':
            text += ' ';
            break;
        // A backslash before a quote or a dollar sign lands here: the quoting's own backslash must
        // itself be escaped in the file, so one written singly fails.
        default:
            return std::nullopt;
        }
    }
    return text;
}

// Undoes the second layer, so it expects text whose file escapes are already gone. The whole line
// must be one argument in double quotes; a bare word or anything after the closing quote gives
// nullopt.
std::optional<std::string> singleQuotedArgument(const std::string& line)
{
    if (line.size() < 2 || line.front() != '"' || line.back() != '"')
        return std::nullopt;
    std::string argument;
    // Starts after the opening quote and stops before the closing one, so reading one character
    // ahead in the body stays within the line.
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\') {
            const char next = line[++i];
            // If the step ahead landed on the closing quote, the argument was never closed: a
            // quote, a backslash and a quote are refused here. Otherwise only the four characters
            // that need escaping may follow a backslash.
            if (i + 1 == line.size() || std::strchr("\"`$\\", next) == nullptr)
                return std::nullopt;
            argument += next;
        } else if (c == '%') {
            // A percent sign starts a field code such as %f, so a literal one must be doubled;
            // 100%% reads as 100%.
            if (line[++i] != '%' || i + 1 == line.size())
                return std::nullopt;
            argument += '%';
        } else if (c == '"' || c == '`' || c == '$') {
            // Reserved characters must be escaped even inside the quotes.
            return std::nullopt;
        } else {
            argument += c;
        }
    }
    return argument;
}

// The order is fixed: the file's escapes come off first, then the quoting. Two backslashes and a
// dollar sign in the file become one backslash and a dollar sign, and then the dollar sign alone.
std::optional<std::string> executableFromExec(const std::string& value)
{
    const auto line = unescapeValue(value);
    return line ? singleQuotedArgument(*line) : std::nullopt;
}

struct ExecCase {
    // Becomes part of the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    std::string executable;
};

class AutostartExecLine : public ::testing::TestWithParam<ExecCase> {};

// The path must survive the round trip byte for byte. The raw Exec value is printed on failure,
// since the decoded one may be nullopt.
TEST_P(AutostartExecLine, ReadsBackAsTheExecutablesPath)
{
    const TempFolder folder;
    const Autostart autostart(folder.file("autostart"));
    autostart.enable(GetParam().executable);
    const std::string value = execValueIn(autostart.filePath());
    EXPECT_EQ(executableFromExec(value), GetParam().executable) << "Exec=" << value;
}

// Most rows isolate one kind of character and the last mixes many. TrailingBackslash puts the
// path's backslash right before the closing quote, where a reader or writer that pairs backslashes
// wrongly would take that quote as escaped.
INSTANTIATE_TEST_SUITE_P(
    Paths, AutostartExecLine,
    ::testing::Values(
        ExecCase{"Plain", "/usr/bin/quellix"}, ExecCase{"Blanks", "/opt/My Programs/Quellix/quellix"},
        ExecCase{"DoubleQuotes", "/opt/say \"hi\"/quellix"}, ExecCase{"SingleQuote", "/home/o'brien/quellix"},
        ExecCase{"Dollar", "/opt/$HOME/quellix"}, ExecCase{"Backtick", "/opt/`id`/quellix"},
        ExecCase{"Backslash", "/opt/back\\slash/quellix"}, ExecCase{"TrailingBackslash", "/opt/folder\\"},
        ExecCase{"Percent", "/opt/100%/%f/quellix"},
        ExecCase{"NonAscii", "/home/jos\xC3\xA9/Programme f\xC3\xBCr \xE6\x97\xA5\xE6\x9C\xAC/quellix"},
        ExecCase{"NonAsciiBlanksAndCurlyQuotes", "/home/zo\u00EB/Mes Programmes/Quellix \u2018\u00FC\u2019/quellix"},
        ExecCase{"EveryKindOfQuote", "/opt/'single' \"double\" \u2018curly\u2019 \u201Cdouble curly\u201D "
                                     "\u00ABguillemets\u00BB/quellix"},
        ExecCase{"LineBreakAndTab", "/opt/two\nlines\tand tab/quellix"},
        ExecCase{"Everything", "/opt/a \" ` $ \\ % \xC3\xBC ; & | * ? ~ # = [x]/quellix"}),
    [](const ::testing::TestParamInfo<ExecCase>& row) { return std::string(row.param.name); });

TEST(Autostart, ExecLineDoublesTheBackslashesOfItsQuoting)
{
    // Written out once in full: a reader that undid only one of the two layers would read
    // the path wrongly, so each escaping backslash appears twice in the file.
    const TempFolder folder;
    const Autostart autostart(folder.path());
    autostart.enable("/a b/\"q\"/$x/`c`/\\/50%");
    // The C++ literal adds a further layer. In the file itself the path's single backslash stands
    // as four and each escaped quote has two before it, while the percent sign is merely doubled,
    // as its escape uses no backslash.
    EXPECT_EQ(execValueIn(autostart.filePath()), "\"/a b/\\\\\"q\\\\\"/\\\\$x/\\\\`c\\\\`/\\\\\\\\/50%%\"");
}

TEST(Autostart, EntryIsAnApplicationStartedAtLogin)
{
    const TempFolder folder;
    const Autostart autostart(folder.path());
    autostart.enable("/usr/bin/quellix");
    const std::vector<std::string> lines = linesOf(test::readFileBytes(autostart.filePath()));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "[Desktop Entry]");
    // Counting to exactly one catches a repeated key as well as a missing one.
    for (const char* expected : {"Type=Application", "Name=Quellix", "Exec=\"/usr/bin/quellix\"",
                                 "Icon=io.github.quellix.Quellix", "Terminal=false", "X-GNOME-Autostart-enabled=true"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), expected), 1) << expected;
    for (const std::string& line : lines)
        EXPECT_TRUE(line.empty() || line.front() == '[' || line.find('=') != std::string::npos) << line;
}

TEST(Autostart, EnableDisableRoundTrip)
{
    const TempFolder folder;
    // Folders that do not exist yet are created, as the system folder may be missing.
    const std::string autostartFolder = folder.file("etc/xdg/autostart");
    const Autostart autostart(autostartFolder);
    EXPECT_EQ(autostart.filePath(), autostartFolder + "/QVRSpam.desktop");
    EXPECT_FALSE(autostart.isEnabled());

    autostart.enable("/usr/bin/quellix");
    EXPECT_TRUE(autostart.isEnabled());
    struct stat info {};
    ASSERT_EQ(::stat(autostart.filePath().c_str(), &info), 0);
    // Every user's login reads it.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    ASSERT_EQ(::stat(autostartFolder.c_str(), &info), 0);
    // Only the read and search bits are compared, so 0755 passes and the write bits are left open;
    // the entry's mode above must match exactly.
    EXPECT_EQ(info.st_mode & 0555, 0555u);

    // Switching on again replaces the entry and leaves nothing else behind.
    autostart.enable("/opt/quellix/quellix");
    EXPECT_TRUE(autostart.isEnabled());
    EXPECT_EQ(execValueIn(autostart.filePath()), "\"/opt/quellix/quellix\"");
    EXPECT_EQ(test::fileNamesIn(autostartFolder), std::vector<std::string>{"QVRSpam.desktop"});

    autostart.disable();
    EXPECT_FALSE(autostart.isEnabled());
    EXPECT_FALSE(std::filesystem::exists(autostart.filePath()));
    // A missing entry is no error.
    EXPECT_NO_THROW(autostart.disable());
    EXPECT_FALSE(autostart.isEnabled());
}

TEST(Autostart, FolderThatCannotBeCreatedRefusesWithTheKnownText)
{
    // A regular file where a folder should be stops root as well as anyone.
    const TempFolder folder;
    test::writeFileBytes(folder.file("xdg"), "not a folder");
    // The regular file stands in turn for the folder itself, its parent and its grandparent.
    for (const std::string& autostartFolder :
         {folder.file("xdg"), folder.file("xdg/autostart"), folder.file("xdg/deeper/autostart")}) {
        const Autostart autostart(autostartFolder);
        try {
            autostart.enable("/usr/bin/quellix");
            ADD_FAILURE() << "enabled in " << autostartFolder;
        } catch (const AutostartError& error) {
            EXPECT_EQ(error.what(), kRefusal) << autostartFolder;
        }
        EXPECT_FALSE(autostart.isEnabled()) << autostartFolder;
        EXPECT_NO_THROW(autostart.disable());
    }
    EXPECT_EQ(test::readFileBytes(folder.file("xdg")), "not a folder");
}

TEST(Autostart, ReadOnlyFolderIsOffAndRefusesToSwitch)
{
    // The entry is there, but the folder sits on a read-only mount: as root the permission
    // bits would not stop a write, so only the read-only file system does.
    const TempFolder folder;
    const std::string autostartFolder = folder.file("autostart");
    const Autostart autostart(autostartFolder);
    autostart.enable("/usr/bin/quellix");
    ASSERT_TRUE(autostart.isEnabled());

    // The mount is made in a child with its own mount namespace, so this process never sees it.
    // The child hands its findings back as text, and the checks are made here.
    const std::string report = test::reportFromChild([&]() -> std::string {
        if (const std::string why = test::enterOwnMountNamespace(); !why.empty())
            return "skip: " + why;
        // Two calls are needed: a bind mount ignores the read-only flag when it is first made, and
        // only the remount applies it.
        if (::mount(autostartFolder.c_str(), autostartFolder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, autostartFolder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return std::string("skip: read-only bind mount: ") + std::strerror(errno);
        // Off is expected although the entry exists.
        std::string result = autostart.isEnabled() ? "on" : "off";
        try {
            autostart.enable("/usr/bin/quellix");
            result += "; enabled";
        } catch (const AutostartError& error) {
            result += std::string("; ") + error.what();
        }
        autostart.disable();
        result += std::filesystem::exists(autostart.filePath()) ? "; entry kept" : "; entry gone";
        return result;
    });
    // A system that does not allow the mounts skips the test; a real result starts with "on" or
    // "off", so the two cannot be confused.
    if (report.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << report;
    EXPECT_EQ(report, "off; " + kRefusal + "; entry kept");
    EXPECT_TRUE(autostart.isEnabled());
}

// Sets an environment variable for one test and puts the old value back.
struct FolderCase {
    const char* configDirs; // nullptr: not set
    const char* folder;
};

class AutostartDefaultFolder : public ::testing::TestWithParam<FolderCase> {};

// The variable is set before either call and stays set for both, so the static function and a
// default-constructed object must agree on the folder.
TEST_P(AutostartDefaultFolder, FirstAbsoluteConfigFolder)
{
    const test::ScopedEnvironment environment("XDG_CONFIG_DIRS", GetParam().configDirs);
    EXPECT_EQ(Autostart::defaultFolder(), GetParam().folder);
    EXPECT_EQ(Autostart().filePath(), std::string(GetParam().folder) + "/QVRSpam.desktop");
}

// The first absolute part wins: in "::/usr/local/etc/xdg:/etc/xdg" the two empty parts are passed
// over. With no absolute part at all the result falls back to /etc/xdg, and a trailing slash must
// not be doubled.
INSTANTIATE_TEST_SUITE_P(
    ConfigDirs, AutostartDefaultFolder,
    ::testing::Values(FolderCase{nullptr, "/etc/xdg/autostart"}, FolderCase{"", "/etc/xdg/autostart"},
                      FolderCase{"/etc/xdg", "/etc/xdg/autostart"},
                      FolderCase{"/etc/xdg/xdg-desktop:/etc/xdg", "/etc/xdg/xdg-desktop/autostart"},
                      FolderCase{"::/usr/local/etc/xdg:/etc/xdg", "/usr/local/etc/xdg/autostart"},
                      FolderCase{"relative/xdg:/etc/site", "/etc/site/autostart"},
                      FolderCase{"relative:also/relative", "/etc/xdg/autostart"},
                      FolderCase{"/etc/site/", "/etc/site/autostart"},
                      FolderCase{"/etc/with blank:/etc/xdg", "/etc/with blank/autostart"}));

} // namespace
} // namespace quellix
