// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quellix {

// Refused because the autostart folder cannot be written.
class AutostartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Exec value of a desktop entry that starts this executable without arguments: the path
// quoted as one argument (blanks, quotes and "%" in it stay part of the path), then escaped
// as the entry file escapes its values.
std::string desktopExecValue(std::string_view executablePath);

// Starting Quellix at login: the desktop's autostart entry "QVRSpam.desktop" in the system
// autostart folder (the first folder of $XDG_CONFIG_DIRS, /etc/xdg by default, + "/autostart").
// Only a user who may write that folder can switch it.
class Autostart {
public:
    explicit Autostart(std::string folder = defaultFolder());

    static std::string defaultFolder();
    std::string filePath() const;

    // On only when the entry exists and the folder can be written.
    bool isEnabled() const;

    // Writes the entry, its Exec line holding the executable's full path quoted. Throws
    // AutostartError("Failed to create key Software\Microsoft\Windows\CurrentVersion\Run")
    // when the folder cannot be created or written.
    void enable(const std::string& executablePath) const;

    // Removes the entry; a missing entry or a folder that cannot be written is no error.
    void disable() const;

private:
    std::string folder_;
};

} // namespace quellix
