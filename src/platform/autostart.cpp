// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/autostart.h"

#include "platform/file_io.h"
#include "platform/io_error.h"
#include "text/text_escape.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace quellix {
namespace {

// The refusal users of older copies know: it names the registry key that once held the value.
constexpr const char* refusalText = "Failed to create key Software\\Microsoft\\Windows\\CurrentVersion\\Run";

constexpr const char* entryName = "QVRSpam.desktop";

// The entry must be readable by every user, since the desktop starts it at everyone's login.
constexpr mode_t entryMode = 0644;
constexpr mode_t folderMode = 0755;

// The executable's path as one quoted argument of an Exec line: the desktop splits the line
// into arguments itself, so blanks and quotes in the path must not split or end it, and a
// "%" would otherwise be read as a field code the desktop fills in.
std::string quotedExecArgument(std::string_view path)
{
    std::string quoted = "\"";
    for (const char c : path) {
        switch (c) {
        case '"':
        case '`':
        case '$':
        case '\\':
            quoted += '\\';
            quoted += c;
            break;
        case '%':
            quoted += "%%";
            break;
        default:
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::string entryText(const std::string& executablePath)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quellix\n"
           "Comment=Removes spam from the webmail inbox\n"
           "Exec=" +
           desktopExecValue(executablePath) +
           "\n"
           "Icon=" QUELLIX_APP_ID "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Creates the folder and every missing folder above it, each readable by all users.
void createFolders(const std::filesystem::path& folder)
{
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return;
    if (folder.has_parent_path() && folder.parent_path() != folder)
        createFolders(folder.parent_path());
    if (::mkdir(folder.c_str(), folderMode) != 0 && errno != EEXIST)
        throw AutostartError(refusalText);
    if (!std::filesystem::is_directory(folder, error))
        throw AutostartError(refusalText);
}

} // namespace

// The entry file reads backslash escapes in every value, so each backslash of the Exec
// quoting is written twice, and a line break or tab in the path cannot break the line.
std::string desktopExecValue(std::string_view executablePath)
{
    return text::escapeText(quotedExecArgument(executablePath));
}

Autostart::Autostart(std::string folder) : folder_(std::move(folder)) {}

std::string Autostart::defaultFolder()
{
    std::string base = "/etc/xdg";
    if (const char* dirs = std::getenv("XDG_CONFIG_DIRS"); dirs != nullptr) {
        std::string_view rest = dirs;
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const std::string_view entry = rest.substr(0, colon);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            // Only an absolute folder is meaningful; the others are skipped as the desktop does.
            if (!entry.empty() && entry.front() == '/') {
                base = entry;
                break;
            }
        }
    }
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/autostart";
}

std::string Autostart::filePath() const
{
    return folder_ + "/" + entryName;
}

bool Autostart::isEnabled() const
{
    // access() also refuses a folder on a read-only file system, where root's rights
    // would otherwise pass.
    return fileExists(filePath()) && ::access(folder_.c_str(), W_OK) == 0;
}

void Autostart::enable(const std::string& executablePath) const
{
    createFolders(std::filesystem::path(folder_));
    try {
        replaceFileAtomically(filePath(), entryText(executablePath), {.newFileMode = entryMode});
    } catch (const IoError&) {
        throw AutostartError(refusalText);
    }
    // A strict umask must not hide the entry from the other users' logins.
    ::chmod(filePath().c_str(), entryMode);
}

void Autostart::disable() const
{
    ::unlink(filePath().c_str());
}

} // namespace quellix
