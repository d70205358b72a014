#pragma once

#include "support/file_bytes.h"
#include "support/temp_folder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTest>

#include <string>

namespace quellix::test {

// The real program, run from a program folder of the test's own, with its own runtime,
// settings, data and cache folders under `userFolder`; message boxes go to a log there
// instead of waiting for a user. A run still going at the end is killed.
class ProgramRun {
public:
    ProgramRun(const TempFolder& programFolder, const TempFolder& userFolder, const std::string& logName)
        : ProgramRun(programFolder.file("quellix"), userFolder, logName)
    {
    }

    // The program at `executable`, such as the one of an installed tree.
    ProgramRun(const std::string& executable, const TempFolder& userFolder, const std::string& logName)
        : log_(userFolder.file(logName))
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The user's files go where the program itself decides.
        environment.remove("QUELLIX_USER_FOLDER");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(userFolder.file("runtime")));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(userFolder.file("config")));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(userFolder.file("data")));
        environment.insert("XDG_CACHE_HOME", QString::fromStdString(userFolder.file("cache")));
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
    std::string messages() const { return readFileBytes(log_); }

private:
    std::string log_;
    QProcess process_;
};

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

} // namespace quellix::test
