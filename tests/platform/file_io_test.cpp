// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_io.h"
#include "platform/io_error.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/file_mode.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"
#include "support/user_nobody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quellix {
namespace {

using test::modeOf;
using test::TempFolder;
using test::UmaskGuard;

// The error `write` ends with in a child whose files the file size limit stops at `bytes`, with
// its signal ignored: a write that fails partway, even for root.
std::string errorOfWriteStoppedAt(rlim_t bytes, const std::function<void()>& write)
{
    return test::reportFromChild([&] {
        const test::FileSizeLimit limit(bytes);
        if (!limit.failure().empty())
            return limit.failure();
        try {
            write();
        } catch (const IoError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    });
}

// Every byte value, and more than one read buffer's worth, so nothing is lost at a seam.
std::string allByteValues(std::size_t size)
{
    std::string bytes(size, '\0');
    // Since 7 and 256 share no factor, the first 256 bytes hold every value once; a shorter string
    // does not. Adding i / 256 shifts each further block by one: byte 0 is 0, and byte 256 is
    // (1792 + 1) % 256 = 1. Blocks that were dropped, repeated or swapped therefore show up in a
    // comparison.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) % 256);
    return bytes;
}

TEST(FileErrorText, NamesTheProgramsFileMessages)
{
    struct Case {
        int errnoValue;
        const char* text;
    };
    // Several causes share one text. ENOTDIR reads like ENOENT because a path that runs through a
    // regular file names nothing that exists. The last two rows expect the system's messages in
    // English.
    const Case cases[] = {
        {ENOENT, "File not found"},
        {ENOTDIR, "File not found"},
        {EACCES, "File access denied"},
        {EPERM, "File access denied"},
        {EROFS, "File access denied"},
        {EISDIR, "File access denied"},
        {ETXTBSY, "File access denied"},
        {EMFILE, "Too many open files"},
        {ENFILE, "Too many open files"},
        {ENAMETOOLONG, "Invalid filename"},
        {EINVAL, "Invalid filename"},
        {ENOSPC, "Disk full"},
        {EDQUOT, "Disk full"},
        // Any other cause reads as the system's own message.
        {EFBIG, "File too large"},
        {EIO, "Input/output error"},
    };
    // Each cause is checked both ways, as returned text and as the message of the thrown IoError,
    // so the two cannot drift apart.
    for (const auto& c : cases) {
        EXPECT_EQ(fileErrorText(c.errnoValue), c.text) << "errno " << c.errnoValue;
        try {
            throwFileError(c.errnoValue);
            // Reached only if throwFileError comes back, which its callers do not expect.
            ADD_FAILURE() << "throwFileError returned for errno " << c.errnoValue;
        } catch (const IoError& error) {
            EXPECT_STREQ(error.what(), c.text) << "errno " << c.errnoValue;
        }
    }
}

TEST(ReadWholeFile, ReturnsEveryByteOfTheFile)
{
    const TempFolder folder;
    // 200,000 is no multiple of 4096, so reading in pages ends with a partly filled one.
    const std::string bytes = allByteValues(200'000);
    test::writeFileBytes(folder.file("data.bin"), bytes);
    for (const auto access : {ReadAccess::ReadOnly, ReadAccess::ReadWrite}) {
        const auto result = readWholeFile(folder.file("data.bin"), access);
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(result->errnoValue.has_value());
        // Compared inside EXPECT_TRUE so that a failure prints the size and not the whole
        // contents.
        EXPECT_TRUE(result->bytes == bytes) << "size " << result->bytes.size();
    }
    // An empty file has to stay distinct from a missing one: the result holds a value, and its
    // bytes are empty.
    test::writeFileBytes(folder.file("empty.bin"), "");
    const auto empty = readWholeFile(folder.file("empty.bin"), ReadAccess::ReadWrite);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->bytes, "");
}

TEST(ReadWholeFile, MissingFileIsNoFileAndCreatesNothing)
{
    const TempFolder folder;
    EXPECT_FALSE(readWholeFile(folder.file("absent.dat"), ReadAccess::ReadWrite).has_value());
    EXPECT_FALSE(readWholeFile(folder.file("no-folder/absent.dat"), ReadAccess::ReadOnly).has_value());
    EXPECT_TRUE(test::fileNamesIn(folder.path()).empty());
}

// Anything but a regular file is refused when it is opened: a FIFO would block the open (or
// the first read) until some other process wrote to it, a device would give endless or no
// bytes, and a folder has no bytes to give.
TEST(ReadWholeFile, RefusesAnythingButARegularFileWithoutWaitingOnIt)
{
    const TempFolder folder;
    // No process ever opens the other end, so a read that waited for one would hang the test here
    // instead of failing it.
    ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
    ASSERT_TRUE(std::filesystem::create_directory(folder.file("folder")));
    // A link to an existing device needs no root rights, unlike making a device node. It also
    // shows that the check applies to what the link leads to.
    std::filesystem::create_symlink("/dev/null", folder.file("device"));
    struct Case {
        const char* name;
        const char* text;
    };
    // A folder gets the text that fileErrorText gives for EISDIR. The other two have no such cause
    // of their own and share a separate message.
    const Case cases[] = {
        {"fifo", "Not a regular file"},
        {"device", "Not a regular file"},
        {"folder", "File access denied"},
    };
    for (const auto& c : cases) {
        // Both ways of opening matter: on Linux a FIFO opened for reading alone waits for a
        // writer, while one opened for reading and writing does not.
        for (const auto access : {ReadAccess::ReadOnly, ReadAccess::ReadWrite}) {
            try {
                readWholeFile(folder.file(c.name), access);
                ADD_FAILURE() << c.name << " was read";
            } catch (const IoError& error) {
                EXPECT_STREQ(error.what(), c.text) << c.name;
            }
        }
    }
}

TEST(ReplaceFileAtomically, NewFileGetsItsModeMaskedByTheUmask)
{
    struct Case {
        mode_t umask;
        mode_t newFileMode;
        mode_t expected;
    };
    const Case cases[] = {
        {022, 0666, 0644}, {077, 0666, 0600}, {0, 0640, 0640}, {027, 0777, 0750}, {0, 0604, 0604},
    };
    for (const auto& c : cases) {
        const TempFolder folder;
        const std::string path = folder.file("new.reg");
        {
            const UmaskGuard mask(c.umask);
            replaceFileAtomically(path, "fresh", WriteOptions{c.newFileMode});
        }
        EXPECT_EQ(test::readFileBytes(path), "fresh");
        EXPECT_EQ(modeOf(path), c.expected) << std::oct << "umask " << c.umask << " mode " << c.newFileMode;
        EXPECT_EQ(test::fileNamesIn(folder.path()), std::vector<std::string>{"new.reg"});
    }
}

TEST(ReplaceFileAtomically, ExistingFileKeepsItsModeAndLosesItsOldBytes)
{
    const std::string newBytes = allByteValues(1000);
    for (const mode_t mode : {0600, 0644, 0604, 0640, 0755}) {
        const TempFolder folder;
        const std::string path = folder.file("list.dat");
        test::writeFileBytes(path, allByteValues(5000)); // longer than the new bytes
        // Set with chmod because the mode of a newly written file depends on the umask of the test
        // run.
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        {
            // Neither the umask nor the mode for new files may touch an existing file.
            const UmaskGuard mask(077);
            replaceFileAtomically(path, newBytes, WriteOptions{0600});
        }
        // The old contents were 5000 bytes and the new ones are 1000, so an overwrite in place
        // without shortening would leave 4000 old bytes at the end.
        EXPECT_TRUE(test::readFileBytes(path) == newBytes);
        EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
        EXPECT_EQ(test::fileNamesIn(folder.path()), std::vector<std::string>{"list.dat"});
    }
}

TEST(ReplaceFileAtomically, EmptyBytesLeaveAnEmptyFile)
{
    const TempFolder folder;
    const std::string path = folder.file("list.dat");
    test::writeFileBytes(path, "old contents");
    // Empty bytes are contents like any other: the file must stay, with size 0, and is not
    // removed.
    replaceFileAtomically(path, "");
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0U);
}

TEST(ReplaceFileAtomically, ExistingFileKeepsItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can hand a file to another user";
    const TempFolder folder;
    const std::string path = folder.file("list.dat");
    test::writeFileBytes(path, "old");
    // Numeric ids work without an account of that name. The replacement is first made by root, so
    // it would end up as root's file if the owner were not carried over.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    replaceFileAtomically(path, "new");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534U);
    EXPECT_EQ(info.st_gid, 65534U);
    EXPECT_EQ(test::readFileBytes(path), "new");
}

TEST(ReplaceFileAtomically, FailuresBeforeWritingChangeNothing)
{
    const TempFolder folder;
    ASSERT_TRUE(std::filesystem::create_directory(folder.file("sub")));
    test::writeFileBytes(folder.file("sub/keep.txt"), "keep");
    struct Case {
        std::string path;
        const char* text;
    };
    // The first row has no folder to write in. The third uses a regular file as a folder, which
    // gives ENOTDIR and so the same text.
    const Case cases[] = {
        {folder.file("missing/list.dat"), "File not found"},
        {folder.file("sub"), "File access denied"}, // the name is taken by a folder
        {folder.file("sub/keep.txt/list.dat"), "File not found"},
    };
    for (const auto& c : cases) {
        try {
            replaceFileAtomically(c.path, "bytes");
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const IoError& error) {
            EXPECT_STREQ(error.what(), c.text) << c.path;
        }
    }
    // Both levels are listed, since a temporary file could have been left beside either target.
    EXPECT_EQ(test::fileNamesIn(folder.path()), std::vector<std::string>{"sub"});
    EXPECT_EQ(test::fileNamesIn(folder.file("sub")), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(test::readFileBytes(folder.file("sub/keep.txt")), "keep");
}

// A file kept elsewhere, say in a folder of dotfiles under version control, and linked to
// from where the program looks for it, stays where it is and stays linked.
TEST(ReplaceFileAtomically, ASymbolicLinkIsWrittenThroughToItsTarget)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name in "home", link text
        std::string target;                                     // in "dotfiles"
        bool targetExists;
    };
    const Case cases[] = {
        {"absolute link", {{"settings.reg", "@/dotfiles/settings.reg"}}, "settings.reg", true},
        {"relative link", {{"log.txt", "../dotfiles/quellix-log.txt"}}, "quellix-log.txt", true},
        {"link to a link",
         {{"friends.dat", "friends-link"}, {"friends-link", "../dotfiles/friends.dat"}},
         "friends.dat",
         true},
        {"link to no file yet", {{"spam_list.dat", "../dotfiles/spam_list.dat"}}, "spam_list.dat", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        const std::string home = folder.file("home");
        const std::string dotfiles = folder.file("dotfiles");
        ASSERT_TRUE(std::filesystem::create_directory(home));
        ASSERT_TRUE(std::filesystem::create_directory(dotfiles));
        const std::string target = dotfiles + "/" + c.target;
        if (c.targetExists) {
            test::writeFileBytes(target, "old bytes, longer than the new ones");
            ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        }
        std::vector<std::string> linkNames;
        for (const auto& [name, text] : c.links) {
            const std::string linkText = text.starts_with('@') ? folder.path() + text.substr(2) : text;
            std::filesystem::create_symlink(linkText, home + "/" + name);
            linkNames.push_back(name);
        }
        const std::string path = home + "/" + c.links.front().first;

        replaceFileAtomically(path, "new bytes", WriteOptions{0600});

        EXPECT_EQ(test::readFileBytes(target), "new bytes");
        EXPECT_EQ(modeOf(target), c.targetExists ? 0640u : 0600u) << std::oct << modeOf(target);
        for (const auto& name : linkNames)
            EXPECT_TRUE(std::filesystem::is_symlink(home + "/" + name)) << name;
        std::sort(linkNames.begin(), linkNames.end());
        EXPECT_EQ(test::fileNamesIn(home), linkNames) << "a link was replaced";
        EXPECT_EQ(test::fileNamesIn(dotfiles), std::vector<std::string>{c.target});
    }
}

TEST(ReplaceFileAtomically, LinksThatNeverReachAFileAreRefused)
{
    const TempFolder folder;
    // Each link names the other. The first can be made before its target exists, because a link's
    // text is not checked when it is created.
    std::filesystem::create_symlink("b.dat", folder.file("a.dat"));
    std::filesystem::create_symlink("a.dat", folder.file("b.dat"));
    try {
        replaceFileAtomically(folder.file("a.dat"), "bytes");
        ADD_FAILURE() << "a loop of links was written";
    } catch (const IoError& error) {
        // ELOOP is not among the causes with a text of the program's own, so the system's message
        // is expected.
        EXPECT_STREQ(error.what(), std::strerror(ELOOP));
    }
    // Both links must survive: giving up on the loop may not end in replacing one of them with a
    // file.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("a.dat")));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("b.dat")));
    EXPECT_EQ(test::fileNamesIn(folder.path()), (std::vector<std::string>{"a.dat", "b.dat"}));
}

// A link at a name the program reads and writes, in a folder others share: another user who
// plants "spam_list.dat" there, leading to the user's notes, must not get the notes read as a
// rule list nor replaced by one. A link is followed only when it is the user's own and no one
// else can put another in its place; otherwise both the read and the write are refused, and
// the link and the file it leads to are left as they are.
TEST(FileLinks, OnlyTheUsersOwnLinksInFoldersNoOneElseCanChangeAreFollowed)
{
    constexpr uid_t kUser = static_cast<uid_t>(-1); // stands for whoever runs the test
    struct Case {
        const char* what;
        mode_t folderMode; // of "shared", the folder that holds the link
        uid_t folderOwner; // kUser or another user
        uid_t linkOwner;   // likewise
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a sticky folder all may write", 01777, kUser, test::kUserNobody, false},
        {"another user's link in a folder of the user's", 0755, kUser, test::kUserNobody, false},
        {"the user's link in a folder all may write", 0777, kUser, kUser, false},
        {"the user's link in a folder the group may write", 0775, kUser, kUser, false},
        {"the user's link in a folder of another user's", 0755, test::kUserNobody, kUser, false},
        {"the user's link in a sticky folder all may write", 01777, kUser, kUser, true},
        {"the user's link in a folder of the user's alone", 0755, kUser, kUser, true},
    };
    const auto owner = [](uid_t who) { return who == kUser ? ::geteuid() : who; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.folderOwner != kUser || c.linkOwner != kUser) && ::geteuid() != 0)
            continue; // only root can give a file to another user
        const TempFolder folder;
        const std::string shared = folder.file("shared");
        const std::string notes = folder.file("notes.txt");
        const std::string link = shared + "/spam_list.dat";
        const std::string noteText = "the user's own notes";
        ASSERT_TRUE(std::filesystem::create_directory(shared));
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        test::writeFileBytes(notes, noteText);
        std::filesystem::create_symlink(notes, link);
        ASSERT_EQ(::lchown(link.c_str(), owner(c.linkOwner), owner(c.linkOwner)), 0);
        ASSERT_EQ(::chown(shared.c_str(), owner(c.folderOwner), owner(c.folderOwner)), 0);

        std::string readError = "none";
        std::optional<ReadResult> read;
        try {
            read = readWholeFile(link, ReadAccess::ReadWrite);
        } catch (const IoError& error) {
            readError = error.what();
        }
        std::string writeError = "none";
        try {
            replaceFileAtomically(link, "a rule list");
        } catch (const IoError& error) {
            writeError = error.what();
        }

        const std::string refused = "Not a regular file, but a link another user could have placed";
        EXPECT_EQ(readError, c.followed ? "none" : refused);
        EXPECT_EQ(writeError, c.followed ? "none" : refused);
        if (c.followed) {
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(read->bytes, noteText);
        }
        EXPECT_EQ(test::readFileBytes(notes), c.followed ? "a rule list" : noteText);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(test::fileNamesIn(shared), std::vector<std::string>{"spam_list.dat"});
    }
}

// Each link of a chain is judged on its own: the user's own first link does not vouch for a
// second that another user may change.
TEST(FileLinks, AChainIsRefusedWhereAnyOfItsLinksIsNotTheUsersToFollow)
{
    const TempFolder folder;
    const std::string shared = folder.file("shared");
    const std::string notes = folder.file("notes.txt");
    ASSERT_TRUE(std::filesystem::create_directory(shared));
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    test::writeFileBytes(notes, "notes");
    std::filesystem::create_symlink(notes, shared + "/friends.dat");
    std::filesystem::create_symlink(shared + "/friends.dat", folder.file("friends.dat"));
    try {
        replaceFileAtomically(folder.file("friends.dat"), "a rule list");
        ADD_FAILURE() << "written through a link others could change";
    } catch (const IoError& error) {
        EXPECT_STREQ(error.what(), "Not a regular file, but a link another user could have placed");
    }
    EXPECT_EQ(test::readFileBytes(notes), "notes");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("friends.dat")));
    EXPECT_TRUE(std::filesystem::is_symlink(shared + "/friends.dat"));
}

// What a write killed between making its temporary file and renaming it leaves behind.
TEST(RemoveTemporaryFilesOfKilledWrites, RemovesOnlyTheUsersOwnLeftoversOfThatFile)
{
    const TempFolder folder;
    const std::string path = folder.file("spam_list.dat");
    test::writeFileBytes(path, "the list");
    // A real leftover: a write killed between making its temporary file and renaming it. The
    // signal of the file size limit, left to end the process, kills it partway.
    const std::string report = test::reportFromChild([&] {
        const test::FileSizeLimit limit(4096);
        if (!limit.failure().empty())
            return limit.failure();
        std::signal(SIGXFSZ, SIG_DFL);
        replaceFileAtomically(path, allByteValues(100'000));
        return std::string("the write was not killed");
    });
    ASSERT_EQ(report, " (child did not exit normally)");
    ASSERT_EQ(test::fileNamesIn(folder.path()).size(), 2u) << "the killed write left nothing";
    // Named as the temporary files of writes to spam_list.dat are.
    const std::vector<std::string> leftovers = {".spam_list.dat.a1B2c3", ".spam_list.dat.ZZZZZZ",
                                                ".spam_list.dat.000000"};
    const std::vector<std::string> others = {
        "spam_list.dat",          // the file itself
        ".spam_list.dat.a1B2c",   // one letter short
        ".spam_list.dat.a1B2c3d", // one letter over
        ".spam_list.dat.a1-2c3",  // not a letter or digit
        ".spam_list.dat.XXXXXX.bak",
        "spam_list.dat.a1B2c3", // no leading dot
        ".friends.dat.a1B2c3",  // another file's
        ".spam_list.datXa1B2c3",
    };
    for (const auto& name : leftovers)
        test::writeFileBytes(folder.file(name), "half a list");
    for (const auto& name : others) {
        if (name != "spam_list.dat")
            test::writeFileBytes(folder.file(name), "someone's");
    }
    // Names that fit, given to things that are no leftovers of a write.
    ASSERT_TRUE(std::filesystem::create_directory(folder.file(".spam_list.dat.folder")));
    std::filesystem::create_symlink("spam_list.dat", folder.file(".spam_list.dat.link01"));
    std::vector<std::string> kept = others;
    kept.push_back(".spam_list.dat.folder");
    kept.push_back(".spam_list.dat.link01");
    if (::geteuid() == 0) {
        // Another user's file is theirs to remove, even in this user's folder.
        test::writeFileBytes(folder.file(".spam_list.dat.nobody"), "theirs");
        ASSERT_EQ(::chown(folder.file(".spam_list.dat.nobody").c_str(), 65534, 65534), 0);
        kept.push_back(".spam_list.dat.nobody");
    }

    removeTemporaryFilesOfKilledWrites(path);

    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(test::fileNamesIn(folder.path()), kept);
    EXPECT_EQ(test::readFileBytes(path), "the list");
}

TEST(RemoveTemporaryFilesOfKilledWrites, OneLookThroughAFolderServesEveryFileNamed)
{
    const TempFolder folder;
    for (const char* name : {".spam_list.dat.a1B2c3", ".log.txt.Zz0099", ".friends.dat.a1B2c3", "log.txt"})
        test::writeFileBytes(folder.file(name), "bytes");
    // Bare names, as the folder is given separately. Of the four files, .friends.dat.a1B2c3 fits
    // the pattern but belongs to a file not named here, and log.txt is named but is no leftover.
    const std::string names[] = {"spam_list.dat", "log.txt"};

    removeTemporaryFilesOfKilledWrites(folder.path(), names);

    EXPECT_EQ(test::fileNamesIn(folder.path()), (std::vector<std::string>{".friends.dat.a1B2c3", "log.txt"}));
}

TEST(ReplaceFileAtomically, AFifoIsNeitherWrittenToNorReplaced)
{
    const TempFolder folder;
    const std::string path = folder.file("log.txt");
    // Nothing reads from this FIFO, so opening it for writing in the usual way would wait forever.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    try {
        replaceFileAtomically(path, "bytes");
        ADD_FAILURE() << "a FIFO was written";
    } catch (const IoError& error) {
        EXPECT_STREQ(error.what(), "Not a regular file");
    }
    struct stat info {};
    // lstat looks at the name itself, so a link put in its place would not pass for the FIFO.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(test::fileNamesIn(folder.path()), std::vector<std::string>{"log.txt"});
}

TEST(ReplaceFileAtomically, FailureWhileWritingLeavesTheOldFileWholeAndNoTemporaryFile)
{
    const TempFolder folder;
    const std::string path = folder.file("list.dat");
    const std::string oldBytes = allByteValues(3000);
    test::writeFileBytes(path, oldBytes);
    // The file size limit stops the write partway, even for root.
    const std::string report = errorOfWriteStoppedAt(4096,
                                                     [&] { replaceFileAtomically(path, allByteValues(100'000)); });
    EXPECT_EQ(report, "File too large");
    EXPECT_TRUE(test::readFileBytes(path) == oldBytes);
    EXPECT_EQ(test::fileNamesIn(folder.path()), std::vector<std::string>{"list.dat"});
}

// An append goes into the file the caller read, where it is: a file of another size than the
// caller read, or none, is left as it is, and so is anything but a regular file.
TEST(AppendToFile, AddsToTheFileWhereItIsOnlyWhileItHoldsWhatWasRead)
{
    struct Case {
        const char* what;
        const char* before; // nullptr: no file
        std::uint64_t sizeRead;
        bool appended;
    };
    const Case cases[] = {
        {"the size read", "old\r\n", 5, true},
        {"an empty file", "", 0, true},
        {"grown since it was read", "old\r\n", 4, false},
        {"shrunk since it was read", "old\r\n", 6, false},
        {"no file", nullptr, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        const std::string path = folder.file("log.txt");
        if (c.before) {
            test::writeFileBytes(path, c.before);
            ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        }
        struct stat before {};
        ::stat(path.c_str(), &before);

        EXPECT_EQ(appendToFile(path, "new\r\n", c.sizeRead), c.appended);

        if (!c.before) {
            EXPECT_TRUE(test::fileNamesIn(folder.path()).empty());
            continue;
        }
        EXPECT_EQ(test::readFileBytes(path), std::string(c.before) + (c.appended ? "new\r\n" : ""));
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(modeOf(path), 0640u);
        EXPECT_EQ(test::fileNamesIn(folder.path()), std::vector<std::string>{"log.txt"});
        EXPECT_EQ(appendCutOff(path), std::nullopt);
    }
}

TEST(AppendToFile, ALinkIsWrittenThroughAndWhatIsNoRegularFileRefused)
{
    const TempFolder folder;
    test::writeFileBytes(folder.file("kept.txt"), "old");
    std::filesystem::create_symlink("kept.txt", folder.file("log.txt"));
    EXPECT_TRUE(appendToFile(folder.file("log.txt"), " and new", 3));
    EXPECT_EQ(test::readFileBytes(folder.file("kept.txt")), "old and new");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("log.txt")));

    ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
    ASSERT_TRUE(std::filesystem::create_directory(folder.file("sub")));
    const std::pair<const char*, const char*> refused[] = {{"fifo", "Not a regular file"},
                                                           {"sub", "File access denied"}};
    for (const auto& [name, text] : refused) {
        try {
            appendToFile(folder.file(name), "bytes", 0);
            ADD_FAILURE() << "no error for " << name;
        } catch (const IoError& error) {
            EXPECT_STREQ(error.what(), text) << name;
        }
    }
    EXPECT_EQ(test::fileNamesIn(folder.path()), (std::vector<std::string>{"fifo", "kept.txt", "log.txt", "sub"}));
}

TEST(AppendToFile, FailureWhileWritingCutsTheFileBackAndLeavesNoRecord)
{
    const TempFolder folder;
    const std::string path = folder.file("log.txt");
    const std::string oldBytes = allByteValues(3000);
    test::writeFileBytes(path, oldBytes);
    const std::string report = errorOfWriteStoppedAt(4096, [&] {
        appendToFile(path, allByteValues(100'000), oldBytes.size());
    });
    EXPECT_EQ(report, "File too large");
    EXPECT_TRUE(test::readFileBytes(path) == oldBytes);
    EXPECT_EQ(test::fileNamesIn(folder.path()), std::vector<std::string>{"log.txt"});
}

// An append killed partway leaves its record, which says where the file ended before it; the
// start's clearing away of killed writes' temporary files must leave that record alone, and
// undoing the append cuts the file back to it.
TEST(AppendToFile, AKilledAppendIsUndoneToWhereItStartedAndOutlivesTheStartsClearing)
{
    const TempFolder folder;
    const std::string path = folder.file("log.txt");
    test::writeFileBytes(path, "old\r\n");
    // The writer ends three bytes into the append.
    ASSERT_TRUE(test::endsByTheFileSizeLimit(8, [&] { appendToFile(path, "new line\r\n", 5); }));
    ASSERT_EQ(test::readFileBytes(path), "old\r\nnew");

    removeTemporaryFilesOfKilledWrites(path);
    EXPECT_EQ(appendCutOff(path), 5U);
    EXPECT_FALSE(appendToFile(path, "more\r\n", 5)) << "appended after bytes of a cut append";
    undoAppendCutOff(path);
    EXPECT_EQ(test::readFileBytes(path), "old\r\n");
    EXPECT_EQ(appendCutOff(path), std::nullopt);
    EXPECT_EQ(test::fileNamesIn(folder.path()), std::vector<std::string>{"log.txt"});
}

} // namespace
} // namespace quellix
