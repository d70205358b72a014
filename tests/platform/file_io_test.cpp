#include "platform/file_io.h"
#include "platform/io_error.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/file_mode.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quellix {
namespace {

using test::TempFolder;

using test::modeOf;

// Every byte value, and more than one read buffer's worth, so nothing is lost at a seam.
std::string allByteValues(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) % 256);
    return bytes;
}

class UmaskGuard {
public:
    explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;
    ~UmaskGuard() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(FileErrorText, NamesTheProgramsFileMessages)
{
    struct Case {
        int errnoValue;
        const char* text;
    };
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
    for (const auto& c : cases) {
        EXPECT_EQ(fileErrorText(c.errnoValue), c.text) << "errno " << c.errnoValue;
        try {
            throwFileError(c.errnoValue);
            ADD_FAILURE() << "throwFileError returned for errno " << c.errnoValue;
        } catch (const IoError& error) {
            EXPECT_STREQ(error.what(), c.text) << "errno " << c.errnoValue;
        }
    }
}

TEST(ReadWholeFile, ReturnsEveryByteOfTheFile)
{
    const TempFolder folder;
    const std::string bytes = allByteValues(200'000);
    test::writeFileBytes(folder.file("data.bin"), bytes);
    for (const auto access : {ReadAccess::ReadOnly, ReadAccess::ReadWrite}) {
        const auto result = readWholeFile(folder.file("data.bin"), access);
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(result->errnoValue.has_value());
        EXPECT_TRUE(result->bytes == bytes) << "size " << result->bytes.size();
    }
    test::writeFileBytes(folder.file("empty.bin"), "");
    const auto empty = readWholeFile(folder.file("empty.bin"), ReadAccess::ReadWrite);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->bytes, "");
}

TEST(ReadWholeFile, MissingFileIsNoFileAndCreatesNothing)
{
    const TempFolder folder;
    EXPECT_FALSE(readWholeFile(folder.file("absent.dat"), ReadAccess::ReadWrite).has_value());
    EXPECT_FALSE(readWholeFile(folder.file("no-folder/absent.dat"), ReadAccess::ReadOnly)
                     .has_value());
    EXPECT_TRUE(test::fileNamesIn(folder.path()).empty());
}

TEST(ReadWholeFile, AFolderCannotBeReadAsAFile)
{
    const TempFolder folder;
    // Opening for writing refuses a folder outright.
    try {
        readWholeFile(folder.path(), ReadAccess::ReadWrite);
        ADD_FAILURE() << "a folder opened for reading and writing";
    } catch (const IoError& error) {
        EXPECT_STREQ(error.what(), "File access denied");
    }
    // Read-only, the open succeeds and the first read fails: that comes back as a fault.
    const auto result = readWholeFile(folder.path(), ReadAccess::ReadOnly);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->errnoValue, EISDIR);
    EXPECT_EQ(result->bytes, "");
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
        EXPECT_EQ(modeOf(path), c.expected)
            << std::oct << "umask " << c.umask << " mode " << c.newFileMode;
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
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        {
            // Neither the umask nor the mode for new files may touch an existing file.
            const UmaskGuard mask(077);
            replaceFileAtomically(path, newBytes, WriteOptions{0600});
        }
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
    EXPECT_EQ(test::fileNamesIn(folder.path()), std::vector<std::string>{"sub"});
    EXPECT_EQ(test::fileNamesIn(folder.file("sub")), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(test::readFileBytes(folder.file("sub/keep.txt")), "keep");
}

TEST(ReplaceFileAtomically, FailureWhileWritingLeavesTheOldFileWholeAndNoTemporaryFile)
{
    const TempFolder folder;
    const std::string path = folder.file("list.dat");
    const std::string oldBytes = allByteValues(3000);
    test::writeFileBytes(path, oldBytes);
    // The file size limit stops the write partway, even for root.
    const std::string report = test::reportFromChild([&] {
        const test::FileSizeLimit limit(4096);
        if (!limit.failure().empty())
            return limit.failure();
        try {
            replaceFileAtomically(path, allByteValues(100'000));
        } catch (const IoError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    });
    EXPECT_EQ(report, "File too large");
    EXPECT_TRUE(test::readFileBytes(path) == oldBytes);
    EXPECT_EQ(test::fileNamesIn(folder.path()), std::vector<std::string>{"list.dat"});
}

} // namespace
} // namespace quellix
