// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/file_bytes.h"
#include "support/temp_folder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace quellix::test {

// The real program, run from a program folder of the test's own, with its own runtime,
// settings, data and cache folders under `userFolder`; message boxes go to the log `logName`
// there instead of waiting for a user. The runtime folder is made as a desktop session makes
// it, for this user alone, unless the test made it already. A run still going at the end is
// killed.
//
// Given an X display, the program shows its windows there, and without a log name its boxes
// too, as they are shown to a user. Its tray is then only what the test puts on that display,
// never one of the desktop the tests run on.
class ProgramRun {
public:
    ProgramRun(const TempFolder& programFolder, const TempFolder& userFolder, const std::string& logName,
               const std::string& display = {})
        : ProgramRun(programFolder.file("quellix"), userFolder, logName, display)
    {
    }

    // The program at `executable`, such as the one of an installed tree.
    ProgramRun(const std::string& executable, const TempFolder& userFolder, const std::string& logName,
               const std::string& display = {})
        : log_(logName.empty() ? std::string() : userFolder.file(logName))
    {
        ::mkdir(userFolder.file("runtime").c_str(), 0700);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The user's files go where the program itself decides.
        environment.remove("QUELLIX_USER_FOLDER");
        if (display.empty()) {
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            environment.insert("QT_QPA_PLATFORM", "xcb");
            environment.insert("DISPLAY", QString::fromStdString(display));
            environment.insert("DBUS_SESSION_BUS_ADDRESS",
                               QString::fromStdString("unix:path=" + userFolder.file("no-session-bus")));
            // libxkbcommon, reading the display's keyboard map, hands strndup names that end
            // at their length, not at a NUL, as strndup allows; under the address sanitizer's
            // strict string checks that reads as an overflow and ends the program before any
            // code of ours runs.
            const QString sanitizer = environment.value("ASAN_OPTIONS");
            if (!sanitizer.isEmpty())
                environment.insert("ASAN_OPTIONS", sanitizer + ":intercept_strndup=0");
        }
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(userFolder.file("runtime")));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(userFolder.file("config")));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(userFolder.file("data")));
        environment.insert("XDG_CACHE_HOME", QString::fromStdString(userFolder.file("cache")));
        if (log_.empty())
            environment.remove("QUELLIX_MESSAGE_LOG");
        else
            environment.insert("QUELLIX_MESSAGE_LOG", QString::fromStdString(log_));
        process_.setProcessEnvironment(environment);
        process_.setProgram(QString::fromStdString(executable));
        process_.start();
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    ~ProgramRun()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    QProcess& process() { return process_; }
    std::string messages() const { return log_.empty() ? std::string() : readFileBytes(log_); }

private:
    std::string log_;
    QProcess process_;
};

// Puts the program `program` into `programFolder`, with a start page beside it unless
// `startPage` is false.
inline void installProgram(const TempFolder& programFolder, const std::string& program, bool startPage = true)
{
    std::filesystem::copy_file(program, programFolder.file("quellix"));
    if (startPage)
        writeFileBytes(programFolder.file("index.html"), "<p>start</p>");
}

// The user's runtime folder under `userFolder`, reachable by the user only, as the desktop
// makes it.
inline void makeRuntimeFolder(const TempFolder& userFolder)
{
    std::filesystem::create_directories(userFolder.file("runtime"));
    std::filesystem::permissions(userFolder.file("runtime"), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

// Waits until `condition` holds, for a bounded time; the start of the browser engine takes a
// moment on a busy machine.
template <typename Condition>
bool waitFor(Condition condition, int milliseconds = 30000)
{
    for (int waited = 0; waited < milliseconds; waited += 50) {
        if (condition())
            return true;
        QTest::qWait(50);
    }
    return condition();
}

// Starts the program a second time beside `running` (a run that logs its boxes) and waits until
// `running` has answered with its empty notice: from then on `running` is in its event loop.
inline bool answersASecondStart(const ProgramRun& running, const TempFolder& programFolder,
                                const TempFolder& userFolder)
{
    const auto notices = [&] {
        const std::string log = running.messages();
        std::size_t count = 0;
        for (std::size_t at = log.find("Quellix\t\n"); at != std::string::npos; at = log.find("Quellix\t\n", at + 1))
            ++count;
        return count;
    };
    // Until `running` listens, a second copy would take its place.
    if (!waitFor([&] { return std::filesystem::exists(userFolder.file("runtime/Quellix_1")); }))
        return false;
    const std::size_t before = notices();
    ProgramRun second(programFolder, userFolder, "second-start.log");
    return second.process().waitForFinished(30000) && waitFor([&] { return notices() > before; });
}

// Starts the program, waits for the first box it shows, checks that it runs on (it answers a
// second start), then ends it: what a start that tells of a damaged file must do. The boxes
// it showed are then in `run.messages()`.
inline ::testing::AssertionResult startsToldAndRunsOn(ProgramRun& run, const TempFolder& programFolder,
                                                      const TempFolder& userFolder)
{
    if (!run.process().waitForStarted())
        return ::testing::AssertionFailure() << "the program did not start";
    if (!waitFor([&] { return !run.messages().empty(); }))
        return ::testing::AssertionFailure() << "no box came";
    if (!answersASecondStart(run, programFolder, userFolder))
        return ::testing::AssertionFailure() << "the program did not answer a second start";
    if (run.process().state() != QProcess::Running)
        return ::testing::AssertionFailure() << "the program ended by itself";
    run.process().terminate();
    if (!run.process().waitForFinished(15000))
        return ::testing::AssertionFailure() << "the program did not end when told to";
    return ::testing::AssertionSuccess();
}

} // namespace quellix::test
