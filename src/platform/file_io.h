// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

// Whole-file reads and writes. Every write but an append replaces its file atomically: the
// new bytes go to a temporary file in the same folder, are flushed to the disk, and only then
// take the old file's name. A failure at any step leaves the old file whole and throws
// IoError; the bytes of an append that fails are taken out again, and those of one a kill
// cuts off are taken out later by way of its record (see appendToFile).
namespace quellix {

enum class ReadAccess {
    ReadOnly,
    // Opens for reading and writing, so a file the user may not write fails to open
    // (the rule lists load this way, so that a list that could not be saved is noticed
    // at start rather than at the first edit).
    ReadWrite,
};

struct ReadResult {
    std::string bytes;
    // Set when reading stopped early; `bytes` then holds what was read before the fault.
    std::optional<int> errnoValue;
};

// The whole file, or nullopt when no file exists at `path`. Other failures to open throw
// IoError, as does anything at `path` but a regular file (a folder, a FIFO, a device), which
// is refused without waiting on it; a failure partway through is returned in `errnoValue`
// with the bytes read so far. Symbolic links at `path` are followed as replaceFileAtomically
// follows them, and refused where it refuses them.
std::optional<ReadResult> readWholeFile(const std::string& path, ReadAccess access);

struct WriteOptions {
    // Mode for a file that does not exist yet (masked by the umask); an existing file keeps
    // its own mode.
    mode_t newFileMode = 0666;
};

// For the files that hold the user's own mail data and settings (the rule files name their
// correspondents, the log the senders and titles of their mail): readable by the user alone.
inline constexpr WriteOptions kUserOnlyFile{.newFileMode = 0600};

// Replaces (or creates) the file at `path` with `bytes`. An existing file keeps its mode and,
// where the process may set it, its owner; one the process may not write is refused, and so
// is anything at `path` but a regular file. A symbolic link at `path` is followed when it is
// the user's own in a folder no one else can change it in (a folder of the user's or root's
// that others may not write, or a sticky one): the file it leads to is replaced (or created)
// and the link stays as it is. Any other link (another user's, or one in a folder others may
// write) is refused and left alone, and so is the file it leads to.
// Throws IoError on any failure, and then the file at `path` is exactly as it was before.
void replaceFileAtomically(const std::string& path, std::string_view bytes, const WriteOptions& options = {});

// Adds `bytes` to the end of the regular file at `path` when it holds exactly `sizeBefore`
// bytes, in one write flushed to the disk (the file keeps its name, so its folder needs no
// flush); returns false, writing nothing, when the file holds another size or there is none.
// Links are followed and refused, and anything but a regular file refused, as for
// replaceFileAtomically; a file the user may not write is refused. While the bytes go in, a
// record beside the file (".NAME.append-start", empty but for its size: one more than the
// file's size before the append) says where the append started, so that one a kill cuts off
// is undone by the next reader or writer that asks (see appendCutOff, undoAppendCutOff); it
// is removed once the bytes are on the disk. Throws IoError on any failure, and then the file is cut back to
// `sizeBefore`; also while the record of an earlier append cut off is still there.
bool appendToFile(const std::string& path, std::string_view bytes, std::uint64_t sizeBefore);

// Where an append to the file at `path` started that was cut off (the process killed in it) and
// not yet undone: the file's bytes before that offset are what it held before the append.
// nullopt when there was none.
std::optional<std::uint64_t> appendCutOff(const std::string& path);

// Cuts the file at `path` back to where an append to it that was cut off started, and removes
// the record of that append; nothing when there was none. Throws IoError.
void undoAppendCutOff(const std::string& path);

// Removes what writes to `path` that were killed before they renamed left beside it: files
// named as replaceFileAtomically names its temporary files (".NAME." and six letters or
// digits), and only regular files of this user's. Meant for the start of the program, when no
// write of its own can be under way; a file that cannot be removed is left where it is.
void removeTemporaryFilesOfKilledWrites(const std::string& path);
// The same for the files named `names` in `folder`, all in one look through the folder.
void removeTemporaryFilesOfKilledWrites(const std::string& folder, std::span<const std::string> names);

bool fileExists(const std::string& path);

} // namespace quellix
