// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_io.h"

#include "platform/io_error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quellix {
namespace {

// Closes a descriptor on every path out of a scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports the error close gives (a delayed write error can show here).
    int closeNow()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A write's temporary file is named "." + the file's name + "." + six letters or digits,
// which mkostemp picks in place of the X's.
constexpr std::string_view kTemporaryEnd = "XXXXXX";

std::string temporaryNameTemplate(const std::string& name)
{
    return "." + name + "." + std::string(kTemporaryEnd);
}

// The record of an append under way: ".NAME.append-start" beside the file. The hyphen keeps
// it apart from the names of temporary files, which the start of the program removes.
std::string appendRecordPath(const std::string& path)
{
    return folderOf(path) + "/." + nameOf(path) + ".append-start";
}

// The size of the record of an append to the file at `path` (the end of its links): one more
// than the file's size before the append, so that a record a kill cut off while it was being
// made, before any byte of the append went in, reads as 0 and cuts nothing. nullopt when there
// is no record; only a regular file of this user's own is taken for one, since it decides how
// much of the file counts.
std::optional<std::uint64_t> appendRecordSize(const std::string& path)
{
    struct stat info {};
    if (::lstat(appendRecordPath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

bool isTemporaryNameOf(std::string_view candidate, const std::string& name)
{
    const std::string start = "." + name + ".";
    if (candidate.size() != start.size() + kTemporaryEnd.size() || !candidate.starts_with(start))
        return false;
    const auto letterOrDigit = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    return std::all_of(candidate.begin() + static_cast<std::ptrdiff_t>(start.size()), candidate.end(), letterOrDigit);
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// As many links as the system follows in one path before it gives up.
constexpr int kMostLinks = 40;

// Whether the symbolic link `link` (as lstat saw it) in `folder` is the user's to follow: one
// the user made, in a folder that no one else can put another link in its place in. That is
// a folder owned by the user or by root and either shut to other writers or sticky (where
// others may add names but neither remove nor rename the user's). A link another user made,
// or one in a folder others may change, could lead a write onto any file of the user's (a
// "spam_list.dat" in a shared folder linked to the user's notes), and a read into it.
bool isUsersOwnLink(const struct stat& link, const std::string& folder)
{
    const uid_t user = ::geteuid();
    struct stat holder {};
    if (link.st_uid != user || ::stat(folder.c_str(), &holder) != 0)
        return false;
    const bool othersMayWrite = (holder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return (holder.st_uid == user || holder.st_uid == 0) && (!othersMayWrite || (holder.st_mode & S_ISVTX) != 0);
}

// The end of a chain of symbolic links: its name, and what lstat saw there (nullopt when
// nothing is there yet). Never a link.
struct LinkEnd {
    std::string path;
    std::optional<struct stat> info;
};

// The name a read or write really uses: the end of the chain of symbolic links that starts
// at `path`, or `path` itself when it is no link. A file kept elsewhere and linked to (say in
// a folder of dotfiles) is then read and replaced where it is, and the link stays. The end
// may name no file yet. A link that is not the user's own to follow is refused.
LinkEnd endOfLinks(const std::string& path)
{
    std::string current = path;
    for (int followed = 0;; ++followed) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0)
            return {current, std::nullopt};
        if (!S_ISLNK(info.st_mode))
            return {current, info};
        if (!isUsersOwnLink(info, folderOf(current)))
            throwLinkOthersControl();
        if (followed == kMostLinks)
            throwFileError(ELOOP);
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
        if (length < 0)
            throwFileError(errno);
        if (static_cast<std::size_t>(length) == sizeof target)
            throwFileError(ENAMETOOLONG);
        const std::string_view text(target, static_cast<std::size_t>(length));
        current = text.starts_with('/') ? std::string(text) : folderOf(current) + "/" + std::string(text);
    }
}

// Refuses what is at a name when it is not a regular file. A folder reads as access denied,
// as it always has; anything else (a FIFO, a device, a socket) says what it is not.
void refuseUnlessRegular(mode_t mode)
{
    if (S_ISREG(mode))
        return;
    if (S_ISDIR(mode))
        throwFileError(EISDIR);
    throwNotARegularFile();
}

int writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Opens the regular file at `path` (never a link: one put there since the chain was looked
// at is refused as its links would be) for `flags`, without waiting on a FIFO or making a
// terminal the program's own. -1 when there is no file; other failures throw IoError.
int openRegularFile(const std::string& path, int flags, struct stat& info)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return -1;
        if (struct stat link{}; error == ELOOP && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            throwLinkOthersControl();
        throwFileError(error);
    }
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throwFileError(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        refuseUnlessRegular(info.st_mode);
    }
    return fd;
}

} // namespace

std::optional<ReadResult> readWholeFile(const std::string& linkOrPath, ReadAccess access)
{
    const std::string path = endOfLinks(linkOrPath).path;
    // Opened without blocking, so that a FIFO at the name cannot hold the program up until
    // someone writes to it; what was opened is looked at before a byte is read.
    struct stat info {};
    FileDescriptor fd(openRegularFile(path, access == ReadAccess::ReadWrite ? O_RDWR : O_RDONLY, info));
    if (fd.get() < 0)
        return std::nullopt;
    // A regular file reads the same either way; the reads below expect to block.
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        throwFileError(errno);
    ReadResult result;
    result.bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            result.errnoValue = errno;
            break;
        }
        result.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return result;
}

void replaceFileAtomically(const std::string& linkOrPath, std::string_view bytes, const WriteOptions& options)
{
    // What is at the end of the links was looked at without following, so the new file never
    // takes the mode and owner of whatever a link put there since leads to; the rename
    // replaces such a link itself and writes nothing where it leads.
    const LinkEnd end = endOfLinks(linkOrPath);
    const std::string& path = end.path;
    // The temporary file is made beside the file it replaces, so that the rename stays
    // within one folder and one file system.
    const std::string folder = folderOf(path);
    const std::optional<struct stat>& existing = end.info;
    if (existing)
        refuseUnlessRegular(existing->st_mode);
    // Replacing by rename needs no write access to the file itself; a file the user may
    // not write must still refuse the write, as it would if it were rewritten in place.
    if (existing && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        throwFileError(errno);
    const mode_t mode = existing ? (existing->st_mode & 07777) : (options.newFileMode & ~currentUmask());

    std::string temporary = folder + "/" + temporaryNameTemplate(nameOf(path));
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        throwFileError(errno);

    // The new file takes the old one's place, so it keeps its owner too: a copy run by root
    // must not leave the user a file they can no longer write. Only root may give a file
    // away, and not being allowed to is no reason to fail the write.
    if (existing) {
        [[maybe_unused]] const int ignored = ::fchown(fd.get(), existing->st_uid, existing->st_gid);
    }
    int error = ::fchmod(fd.get(), mode) == 0 ? 0 : errno;
    if (error == 0)
        error = writeAll(fd.get(), bytes);
    // The bytes must be on the disk before the name moves, or a crash could leave the
    // new name pointing at an empty file.
    if (error == 0 && ::fsync(fd.get()) != 0)
        error = errno;
    if (const int closeError = fd.closeNow(); error == 0)
        error = closeError;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        throwFileError(error);
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() >= 0)
        ::fsync(folderFd.get());
}

bool appendToFile(const std::string& linkOrPath, std::string_view bytes, std::uint64_t sizeBefore)
{
    // What is at the name is looked at before it is opened: opening a FIFO to write to it
    // fails without a reader instead of telling what it is.
    const LinkEnd end = endOfLinks(linkOrPath);
    if (!end.info)
        return false;
    refuseUnlessRegular(end.info->st_mode);
    const std::string& path = end.path;
    struct stat info {};
    FileDescriptor fd(openRegularFile(path, O_WRONLY, info));
    if (fd.get() < 0 || static_cast<std::uint64_t>(info.st_size) != sizeBefore)
        return false;
    const auto start = static_cast<off_t>(sizeBefore);

    // The record is made before the first byte goes in and holds no bytes: its size says where
    // the append started (see appendRecordSize). It needs no flush of its own: what a killed
    // process made stays with the system, and on a journalling file system the file's flush
    // also commits the record's making, which came before it.
    const std::string record = appendRecordPath(path);
    {
        FileDescriptor recordFd(::open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (recordFd.get() < 0)
            throwFileError(errno);
        if (::ftruncate(recordFd.get(), start + 1) != 0) {
            const int error = errno;
            ::unlink(record.c_str());
            throwFileError(error);
        }
    }

    int error = 0;
    for (std::string_view rest = bytes; error == 0 && !rest.empty();) {
        const ssize_t written = ::pwrite(fd.get(), rest.data(), rest.size(),
                                         start + static_cast<off_t>(bytes.size() - rest.size()));
        if (written > 0)
            rest.remove_prefix(static_cast<std::size_t>(written));
        else if (written == 0)
            error = EIO; // a regular file that takes nothing would never take the rest
        else if (errno != EINTR)
            error = errno;
    }
    if (error == 0 && ::fsync(fd.get()) != 0)
        error = errno;
    if (error != 0) {
        // What went in is taken out again; where even that fails, the record stays, and the
        // next reader or writer that asks takes it out.
        if (::ftruncate(fd.get(), start) == 0 && ::fsync(fd.get()) == 0)
            ::unlink(record.c_str());
        throwFileError(error);
    }
    ::unlink(record.c_str());
    return true;
}

std::optional<std::uint64_t> appendCutOff(const std::string& linkOrPath)
{
    const std::optional<std::uint64_t> size = appendRecordSize(endOfLinks(linkOrPath).path);
    if (!size || *size == 0)
        return std::nullopt;
    return *size - 1;
}

void undoAppendCutOff(const std::string& linkOrPath)
{
    const std::string path = endOfLinks(linkOrPath).path;
    const std::optional<std::uint64_t> size = appendRecordSize(path);
    if (!size)
        return;
    struct stat info {};
    FileDescriptor fd(openRegularFile(path, O_WRONLY, info));
    if (*size > 0 && fd.get() >= 0 && static_cast<std::uint64_t>(info.st_size) > *size - 1 &&
        ::ftruncate(fd.get(), static_cast<off_t>(*size - 1)) != 0)
        throwFileError(errno);
    if (::unlink(appendRecordPath(path).c_str()) != 0 && errno != ENOENT)
        throwFileError(errno);
}

void removeTemporaryFilesOfKilledWrites(const std::string& folder, std::span<const std::string> names)
{
    DIR* opened = ::opendir(folder.c_str());
    if (opened == nullptr)
        return;
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(opened)) {
        const std::string_view candidate = entry->d_name;
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& name) { return isTemporaryNameOf(candidate, name); }))
            continue;
        // Only what a write of this user's can have made: a folder, a link or another
        // user's file that happens to fit the name is not ours to remove.
        struct stat info {};
        if (::fstatat(::dirfd(opened), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == user)
            ::unlinkat(::dirfd(opened), entry->d_name, 0);
    }
    ::closedir(opened);
}

void removeTemporaryFilesOfKilledWrites(const std::string& path)
{
    const std::string name = nameOf(path);
    removeTemporaryFilesOfKilledWrites(folderOf(path), std::span(&name, 1));
}

bool fileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace quellix
