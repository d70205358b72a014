// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/single_instance.h"
#include "support/child_process.h"
#include "support/temp_folder.h"
#include "support/user_nobody.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace quellix {
namespace {

using test::TempFolder;

// Generous: these only bound how long a broken build waits before it fails.
constexpr int kPatienceMs = 20000;

// The lock is the program's name with ".lock" added; the socket bears the second name given to
// SingleInstance as it is.
const std::string kLockName = "Quellix.lock";
const std::string kSocketName = "Quellix_1";

QString qtPath(const std::string& path)
{
    return QString::fromStdString(path);
}

// Runs the event loop until `done` holds or patience runs out; returns `done()`.
bool spinUntil(const std::function<bool()>& done)
{
    // Both ends of a connection live in this thread. A blocking wait would keep the running copy
    // from ever answering, so events are processed in short turns instead.
    const QDeadlineTimer deadline(kPatienceMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition met in the very last turn still counts.
    return done();
}

// The defaults describe a path where nothing is, which is what factsOf gives when lstat fails.
struct FileFacts {
    bool exists = false;
    bool socket = false;
    mode_t mode = 0;
};

FileFacts factsOf(const std::string& path)
{
    // lstat reports on the name itself, so a link to a socket would not pass for a socket.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return {};
    // The mask drops the file type and keeps the permission bits with set-id and sticky, so a mode
    // can be compared with 0700 directly.
    return {true, S_ISSOCK(info.st_mode), info.st_mode & 07777};
}

// ---- In one process: the message between copies ----

class SingleInstanceTest : public ::testing::Test {
protected:
    // Each call stands for one more start of the same program: same names, same folder. The signal
    // is counted per instance, so a test can tell which copy was told.
    std::unique_ptr<SingleInstance> make()
    {
        auto instance = std::make_unique<SingleInstance>(QStringLiteral("Quellix"), QStringLiteral("Quellix_1"),
                                                         qtPath(folder_.path()));
        // The pointer stays good while further instances are added, because a map does not move
        // its elements. A vector would.
        auto* counter = &told_[instance.get()];
        QObject::connect(instance.get(), &SingleInstance::anotherStartRequested, [counter] { ++*counter; });
        return instance;
    }
    int told(const std::unique_ptr<SingleInstance>& instance) { return told_[instance.get()]; }
    std::string file(const std::string& name) const { return folder_.file(name); }

    TempFolder folder_;
    std::map<SingleInstance*, int> told_;
};

TEST_F(SingleInstanceTest, LaterClaimLosesAndTellsTheRunningCopy)
{
    auto first = make();
    ASSERT_TRUE(first->claim());
    EXPECT_TRUE(first->claim()) << "a second call keeps what the first won";

    {
        // The block ends the losing copy, so that the checks after it also cover what its
        // destructor does to files it does not own.
        auto second = make();
        EXPECT_FALSE(second->claim());
        EXPECT_TRUE(spinUntil([&] { return told(first) == 1; }));
    }
    // The copy that lost leaves the running copy's lock and socket alone.
    EXPECT_TRUE(factsOf(file(kLockName)).exists);
    EXPECT_TRUE(factsOf(file(kSocketName)).socket);

    auto third = make();
    EXPECT_FALSE(third->claim());
    EXPECT_TRUE(spinUntil([&] { return told(first) == 2; }));
    // The message goes to the copy that runs; the one that lost must not hear its own request.
    EXPECT_EQ(told(third), 0);
}

TEST_F(SingleInstanceTest, EndedCopyFreesItsPlace)
{
    auto first = make();
    ASSERT_TRUE(first->claim());
    // Ending the winner removes both lock and socket, after which a new claim wins and can be told
    // in its turn.
    first.reset();
    EXPECT_FALSE(factsOf(file(kLockName)).exists);
    EXPECT_FALSE(factsOf(file(kSocketName)).exists);

    auto next = make();
    EXPECT_TRUE(next->claim());
    auto later = make();
    EXPECT_FALSE(later->claim());
    EXPECT_TRUE(spinUntil([&] { return told(next) == 1; }));
}

TEST_F(SingleInstanceTest, NamesKeepProgramsApart)
{
    // Both use one folder, so only the names keep them from taking each other for a running copy.
    SingleInstance one(QStringLiteral("Quellix"), QStringLiteral("Quellix_1"), qtPath(folder_.path()));
    SingleInstance other(QStringLiteral("Other"), QStringLiteral("Other_1"), qtPath(folder_.path()));
    EXPECT_TRUE(one.claim());
    EXPECT_TRUE(other.claim());
    EXPECT_TRUE(factsOf(file("Other.lock")).exists);
    EXPECT_TRUE(factsOf(file("Other_1")).socket);
}

TEST_F(SingleInstanceTest, WhereNoLockCanBeMadeEveryStartRuns)
{
    // A regular file where the folder should be: no lock can be made, for root either. Only
    // a copy that really runs may turn a start away, so none is turned away.
    const std::string notAFolder = file("plain");
    std::FILE* created = std::fopen(notAFolder.c_str(), "w");
    ASSERT_NE(created, nullptr);
    std::fclose(created);
    SingleInstance first(QStringLiteral("Quellix"), QStringLiteral("Quellix_1"), qtPath(notAFolder));
    SingleInstance second(QStringLiteral("Quellix"), QStringLiteral("Quellix_1"), qtPath(notAFolder));
    EXPECT_TRUE(first.claim());
    EXPECT_TRUE(first.claim());
    // The second claim wins although the first instance is still alive: without a lock nobody can
    // be shown to run, and starting twice is preferred to not starting.
    EXPECT_TRUE(second.claim());
}

TEST_F(SingleInstanceTest, LockAndSocketAreThisUsersOnly)
{
    auto first = make();
    ASSERT_TRUE(first->claim());
    const FileFacts socket = factsOf(file(kSocketName));
    ASSERT_TRUE(socket.socket);
    // 077 picks the bits of the group and of others. None may be set; what the owner may do is
    // left open here.
    EXPECT_EQ(socket.mode & 077, 0u) << std::oct << socket.mode;
    const FileFacts lock = factsOf(file(kLockName));
    ASSERT_TRUE(lock.exists);
    EXPECT_EQ(lock.mode & 077, 0u) << std::oct << lock.mode;
    struct stat info {};
    ASSERT_EQ(::stat(file(kSocketName).c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST_F(SingleInstanceTest, AnotherUserCannotConnectNorOpenTheLock)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    auto first = make();
    ASSERT_TRUE(first->claim());
    // The folder is opened to everyone, so that only the socket's and the lock's own modes
    // can refuse.
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
    const std::string socketPath = file(kSocketName);
    const std::string lockPath = file(kLockName);

    // What `attempt` gives, run by this user or by another one.
    const auto as = [](bool nobody, const std::function<std::string()>& attempt) {
        return test::reportFromChild([&]() -> std::string {
            if (nobody) {
                if (const std::string why = test::becomeUserNobody(); !why.empty())
                    return why;
            }
            return attempt();
        });
    };
    const auto connectToSocket = [&]() -> std::string {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The structure starts zeroed and one byte is left out of the copy, so the path always
        // ends in a NUL.
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        // The kernel completes a connection to a listening socket by queueing it, so this succeeds
        // though the running copy's event loop stands still meanwhile.
        const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        // Kept before close, which may set errno anew.
        const int error = errno;
        ::close(fd);
        return result == 0 ? std::string("connected") : std::string(std::strerror(error));
    };
    // Binds the flags and gives back an attempt without arguments, the form that `as` takes. With
    // no O_CREAT, a missing lock would show as an error and not be made by the test.
    const auto openLock = [&](int flags) {
        return [&lockPath, flags]() -> std::string {
            const int fd = ::open(lockPath.c_str(), flags | O_CLOEXEC);
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            return fd >= 0 ? std::string("opened") : std::string(std::strerror(error));
        };
    };
    // The same attempt by this user must succeed; otherwise a refusal below could come from a
    // mistake in the attempt. Comparing with the text for EACCES also tells a refusal from a
    // missing file.
    EXPECT_EQ(as(false, connectToSocket), "connected");
    EXPECT_EQ(as(true, connectToSocket), std::strerror(EACCES));
    EXPECT_EQ(as(false, openLock(O_RDWR)), "opened");
    // Neither read (which copy holds it) nor written (taken over or spoiled).
    EXPECT_EQ(as(true, openLock(O_RDONLY)), std::strerror(EACCES));
    EXPECT_EQ(as(true, openLock(O_RDWR)), std::strerror(EACCES));
}

// ---- In one process: what a connection must say ----

struct MessageCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // Written one at a time with events processed in between, so that a line can reach the reader
    // in several parts.
    std::vector<QByteArray> pieces;
    int told;
};

class SingleInstanceMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(SingleInstanceMessage, OnlyTheShowLineCountsAndOnlyOncePerConnection)
{
    const TempFolder folder;
    SingleInstance running(QStringLiteral("Quellix"), QStringLiteral("Quellix_1"), qtPath(folder.path()));
    int told = 0;
    QObject::connect(&running, &SingleInstance::anotherStartRequested, [&told] { ++told; });
    ASSERT_TRUE(running.claim());

    QLocalSocket client;
    client.connectToServer(qtPath(folder.file(kSocketName)));
    // Client and server share one event loop, so the connection is waited for by spinning and not
    // by blocking.
    ASSERT_TRUE(spinUntil([&] { return client.state() == QLocalSocket::ConnectedState; }));
    for (const QByteArray& piece : GetParam().pieces) {
        client.write(piece);
        // Lets the running copy read each piece on its own.
        spinUntil([&] { return client.bytesToWrite() == 0; });
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // The running copy closes every connection once it has decided on it; what it announced
    // is then waiting in its queue.
    ASSERT_TRUE(spinUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }));
    // Delivers what is still queued. Without this the count could be read before the signal has
    // arrived.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(told, GetParam().told);
}

// "sh", "o", "w\n" must be joined to one line and count 1, and two lines on one connection still
// count 1. "sho" and "wing\n" give "showing", so beginning with the word is not enough, and
// "show\r" is another word too. The flood is 1,048,576 bytes without a line end; the connection
// must be closed all the same, or the wait for it fails.
INSTANTIATE_TEST_SUITE_P(
    Lines, SingleInstanceMessage,
    ::testing::Values(MessageCase{"WholeLine", {"show\n"}, 1}, MessageCase{"LineInPieces", {"sh", "o", "w\n"}, 1},
                      MessageCase{"TwoLinesOnOneConnection", {"show\nshow\n"}, 1},
                      MessageCase{"OtherWord", {"hello\n"}, 0}, MessageCase{"LongerWord", {"sho", "wing\n"}, 0},
                      MessageCase{"UpperCase", {"SHOW\n"}, 0}, MessageCase{"CarriageReturn", {"show\r\n"}, 0},
                      MessageCase{"EmptyLine", {"\n"}, 0}, MessageCase{"Flood", {QByteArray(1 << 20, 's')}, 0}),
    [](const ::testing::TestParamInfo<MessageCase>& row) { return std::string(row.param.name); });

// ---- Real processes: each a start of the program ----

// One start of the probe program, with the lines it has said so far.
class Probe {
public:
    // Environment and channels have to be set before start to take effect. The probe's error
    // output goes straight to the test's own, which leaves standard output for the lines that are
    // read here. The call does not wait for the probe to come up.
    explicit Probe(const QStringList& arguments,
                   const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(QUELLIX_INSTANCE_PROBE), arguments);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    // A test that fails halfway leaves its probe running; it is killed and waited for, so that it
    // does not outlive the test and hold on to the folder.
    ~Probe()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kPatienceMs);
        }
    }

    // Waits until the probe has said `count` lines in all; false when it did not in time.
    bool waitForLines(int count)
    {
        const QDeadlineTimer deadline(kPatienceMs);
        for (;;) {
            // Taken before waiting, because lines may be buffered already and the wait below
            // reports only new output.
            takeLines();
            if (lines_.size() >= count || deadline.hasExpired())
                return lines_.size() >= count;
            process_.waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 100)));
        }
    }
    QString firstLine() { return waitForLines(1) ? lines_.front() : QStringLiteral("(nothing said)"); }
    int count(const QString& line)
    {
        takeLines();
        return static_cast<int>(lines_.count(line));
    }
    // Waits for at least the expected number but accepts only exactly that: three "told" with two
    // expected give false. One that comes later is not seen here, which is why tests count again
    // after quit.
    bool waitForTold(int expected)
    {
        const QDeadlineTimer deadline(kPatienceMs);
        while (count(QStringLiteral("told")) < expected && !deadline.hasExpired())
            process_.waitForReadyRead(100);
        return count(QStringLiteral("told")) == expected;
    }
    // Crashes the probe: it gets no chance to clean up.
    void crash()
    {
        // On Unix this sends SIGKILL, which cannot be caught, so no destructor runs and lock and
        // socket stay on disk.
        process_.kill();
        process_.waitForFinished(kPatienceMs);
    }
    // Ends the running copy in the regular way (it quits when its input ends).
    bool quit()
    {
        process_.closeWriteChannel();
        const bool finished = process_.waitForFinished(kPatienceMs);
        // Picks up the lines said between the last read and the end, "bye" among them. It must be
        // the last line, which shows that the probe came to its regular end.
        takeLines();
        return finished && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0 &&
               !lines_.isEmpty() && lines_.back() == "bye";
    }
    bool finishedCleanly()
    {
        // The state is asked first because waitForFinished returns false for a process that has
        // already ended.
        const bool finished = process_.state() == QProcess::NotRunning || process_.waitForFinished(kPatienceMs);
        return finished && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

private:
    void takeLines()
    {
        // Only whole lines are taken; a line that has come in part stays buffered until its end
        // arrives. trimmed drops the line end, so lines can be compared as plain words.
        while (process_.canReadLine())
            lines_.append(QString::fromUtf8(process_.readLine()).trimmed());
    }

    QProcess process_;
    QStringList lines_;
};

class SingleInstanceProcesses : public ::testing::Test {
protected:
    // Names the folder to use. Tests that pass an empty list instead leave the choice of folder to
    // the probe and steer it through the environment.
    QStringList arguments() const { return {qtPath(folder_.path())}; }
    std::string file(const std::string& name) const { return folder_.file(name); }

    TempFolder folder_;
};

TEST_F(SingleInstanceProcesses, SecondStartIsRefusedAndTellsTheFirstOncePerStart)
{
    Probe first(arguments());
    ASSERT_EQ(first.firstLine(), "first");
    // The running copy's count goes up by one per start: 1, 2, 3. Each later start has ended
    // before the next begins.
    for (int start = 1; start <= 3; ++start) {
        Probe second(arguments());
        EXPECT_EQ(second.firstLine(), "second") << "start " << start;
        EXPECT_TRUE(second.finishedCleanly());
        EXPECT_TRUE(first.waitForTold(start)) << "start " << start;
    }
    ASSERT_TRUE(first.quit());
    // Counted again after the end, when no more lines can come, so a message sent twice would show
    // as more than 3.
    EXPECT_EQ(first.count(QStringLiteral("told")), 3);
    // A regular end leaves nothing behind.
    EXPECT_TRUE(test::fileNamesIn(folder_.path()).empty());
}

TEST_F(SingleInstanceProcesses, CrashedCopyDoesNotBlockTheNextStart)
{
    {
        Probe crashed(arguments());
        ASSERT_EQ(crashed.firstLine(), "first");
        crashed.crash();
    }
    // What the crashed copy left behind is in the way of the next start.
    ASSERT_TRUE(factsOf(file(kLockName)).exists);
    ASSERT_TRUE(factsOf(file(kSocketName)).socket);

    Probe next(arguments());
    // The leftover lock and socket must not pass for a running copy. The later start then proves
    // that the new copy really listens on the socket it made anew.
    ASSERT_EQ(next.firstLine(), "first");
    Probe later(arguments());
    EXPECT_EQ(later.firstLine(), "second");
    EXPECT_TRUE(next.waitForTold(1));
    ASSERT_TRUE(next.quit());
    EXPECT_EQ(next.count(QStringLiteral("told")), 1);
}

TEST_F(SingleInstanceProcesses, SimultaneousStartsGiveOneRunningCopy)
{
    constexpr int starts = 6;
    std::vector<std::unique_ptr<Probe>> probes;
    // All are started before any output is read, so that they really compete for the lock.
    for (int i = 0; i < starts; ++i)
        probes.push_back(std::make_unique<Probe>(arguments()));

    Probe* winner = nullptr;
    int seconds = 0;
    for (auto& probe : probes) {
        // Any of the six may win, so the winner is found by what it says and not by its place in
        // the list.
        const QString said = probe->firstLine();
        if (said == "first") {
            EXPECT_EQ(winner, nullptr) << "two copies run";
            winner = probe.get();
        } else {
            EXPECT_EQ(said, "second");
            ++seconds;
        }
    }
    ASSERT_NE(winner, nullptr);
    EXPECT_EQ(seconds, starts - 1);
    for (auto& probe : probes) {
        if (probe.get() != winner) {
            EXPECT_TRUE(probe->finishedCleanly());
        }
    }
    // The five losers each send one message, and none may be lost even when they arrive close
    // together.
    EXPECT_TRUE(winner->waitForTold(starts - 1));
    ASSERT_TRUE(winner->quit());
    EXPECT_EQ(winner->count(QStringLiteral("told")), starts - 1);
}

TEST_F(SingleInstanceProcesses, WithoutAFolderTheUsersRuntimeFolderIsUsed)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qtPath(file("run")));
    ASSERT_TRUE(std::filesystem::create_directory(file("run")));
    // create_directory leaves the mode to the umask, and a folder others may enter would be passed
    // over for the one in the cache.
    ASSERT_EQ(::chmod(file("run").c_str(), 0700), 0);

    Probe first({}, environment);
    ASSERT_EQ(first.firstLine(), "first");
    EXPECT_TRUE(factsOf(file("run/" + kLockName)).exists);
    EXPECT_TRUE(factsOf(file("run/" + kSocketName)).socket);
    Probe second({}, environment);
    EXPECT_EQ(second.firstLine(), "second");
    EXPECT_TRUE(first.waitForTold(1));
}

// The fallback when the session gives no runtime folder: a folder of our own in the user's
// cache. Another user who made the folders a start could look for first, in a shared temporary
// folder or in a shared cache folder, neither blocks the start nor passes for a running copy.
TEST_F(SingleInstanceProcesses, WithoutARuntimeFolderAnotherUserCannotStopTheStart)
{
    // Only root can hand folders to another user. Without root the test still runs, with the plain
    // fallback into a cache folder of the user's own.
    const bool root = ::geteuid() == 0;
    for (const std::string name : {"tmp/runtime-root", "tmp/runtime-nobody", "shared/Quellix/runtime"}) {
        ASSERT_TRUE(std::filesystem::create_directories(file(name)));
        if (root) {
            ASSERT_EQ(::chown(file(name).c_str(), test::kUserNobody, test::kUserNobody), 0);
        }
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("TMPDIR"), qtPath(file("tmp")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), qtPath(file(root ? "shared" : "cache")));
    environment.insert(QStringLiteral("HOME"), qtPath(file("home")));
    // As root the cache is "shared", where Quellix/runtime belongs to the other user, so the
    // home's cache is next. Otherwise the cache is "cache", where nothing stands in the way.
    const std::string ours = file(root ? "home/.cache/Quellix/runtime" : "cache/Quellix/runtime");

    Probe first({}, environment);
    ASSERT_EQ(first.firstLine(), "first");
    EXPECT_TRUE(factsOf(ours + "/" + kLockName).exists);
    EXPECT_TRUE(factsOf(ours + "/" + kSocketName).socket);
    EXPECT_EQ(factsOf(ours).mode, 0700u);
    Probe second({}, environment);
    EXPECT_EQ(second.firstLine(), "second");
    EXPECT_TRUE(first.waitForTold(1));
    ASSERT_TRUE(first.quit());
}

TEST_F(SingleInstanceProcesses, WithoutAnyFolderOfTheUsersTheStartRuns)
{
    // With a plain file as home and the two other variables removed, no folder can be made, for
    // root either.
    std::FILE* created = std::fopen(file("home").c_str(), "w"); // no home folder to cache in
    ASSERT_NE(created, nullptr);
    std::fclose(created);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    environment.insert(QStringLiteral("HOME"), qtPath(file("home")));

    Probe probe({}, environment);
    // No folder means no lock, and the start goes ahead as if it were the only one, just as where
    // the given folder cannot hold a lock.
    EXPECT_EQ(probe.firstLine(), "first");
    ASSERT_TRUE(probe.quit());
}

} // namespace
} // namespace quellix
