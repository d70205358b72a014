// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/io_error.h"

#include <cerrno>
#include <cstring>

namespace quellix {

// Turns errno values into the short texts of the error box and throws them as IoError. Several
// causes share one text, so a read-only file system (EROFS) and a folder in a file's place
// (EISDIR) both read as denied access; unlisted values get the system's own wording.
std::string fileErrorText(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
        return "File not found";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return "File access denied";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case ENAMETOOLONG:
    case EINVAL:
        return "Invalid filename";
    case ENOSPC:
    case EDQUOT:
        return "Disk full";
    default:
        return std::strerror(errnoValue);
    }
}

void throwFileError(int errnoValue)
{
    throw IoError(fileErrorText(errnoValue));
}

void throwNotARegularFile()
{
    throw IoError("Not a regular file");
}

void throwLinkOthersControl()
{
    throw IoError("Not a regular file, but a link another user could have placed");
}

} // namespace quellix
