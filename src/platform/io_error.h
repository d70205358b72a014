// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace quellix {

// A failed file operation. Its text is what the user reads in the error box: one of the
// program's short file messages ("File not found", "File access denied", "Disk full", ...)
// or the system's own message for any other cause.
class IoError : public std::runtime_error {
public:
    explicit IoError(const std::string& message) : std::runtime_error(message) {}
};

// The user-facing text for an errno value.
std::string fileErrorText(int errnoValue);

// Throws IoError with the text for `errnoValue`.
[[noreturn]] void throwFileError(int errnoValue);

// Throws IoError for a name that holds something other than a regular file or a folder: a
// FIFO, a device or a socket, which the program neither reads nor replaces.
[[noreturn]] void throwNotARegularFile();

// Throws IoError for a symbolic link the program does not follow, because another user made
// it or could put another in its place (see replaceFileAtomically).
[[noreturn]] void throwLinkOthersControl();

} // namespace quellix
