#include "support/file_bytes.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace quellix {
namespace {

// The real program, run from a program folder of the test's own, with its own runtime and
// settings folders; message boxes go to a log instead of waiting for a user.
class ProgramRun {
public:
    ProgramRun(const test::TempFolder& programFolder, const test::TempFolder& userFolder,
               const std::string& logName)
        : log_(userFolder.file(logName))
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(userFolder.file("runtime")));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(userFolder.file("config")));
        environment.insert("QUELLIX_MESSAGE_LOG", QString::fromStdString(log_));
        process_.setProcessEnvironment(environment);
        process_.setProgram(QString::fromStdString(programFolder.file("quellix")));
        process_.start();
    }
    ~ProgramRun()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    QProcess& process() { return process_; }
    std::string messages() const { return test::readFileBytes(log_); }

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

TEST(SecondInstance, ASecondStartIsTurnedAwayAndBringsTheFirstForward)
{
    const test::TempFolder programFolder;
    const test::TempFolder userFolder;
    std::filesystem::copy_file(QUELLIX_PROGRAM, programFolder.file("quellix"));
    test::writeFileBytes(programFolder.file("index.html"), "<p>start</p>");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(userFolder.file("runtime"))));
    QFile::setPermissions(QString::fromStdString(userFolder.file("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ProgramRun first(programFolder, userFolder, "first.log");
    ASSERT_TRUE(first.process().waitForStarted());
    ASSERT_TRUE(waitFor([&] { return QFile::exists(QString::fromStdString(userFolder.file("runtime/Quellix_1"))); }))
        << "the first copy never listened";

    for (int start = 1; start <= 2; ++start) {
        ProgramRun second(programFolder, userFolder, "second.log");
        ASSERT_TRUE(second.process().waitForFinished(30000)) << "the second copy did not end";
        EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.process().exitCode(), 0);
        ASSERT_TRUE(waitFor([&] { return first.messages().size() == static_cast<std::size_t>(start) * 9; }));
    }
    // The second copies said why they ended; the first answered each with one empty notice.
    EXPECT_EQ(test::readFileBytes(userFolder.file("second.log")),
              "Error\tThis program is already started !\nError\tThis program is already started !\n");
    EXPECT_EQ(first.messages(), "Quellix\t\nQuellix\t\n");
    EXPECT_EQ(first.process().state(), QProcess::Running);
    // The second copies created no file beside the program.
    EXPECT_EQ(test::fileNamesIn(programFolder.path()), (std::vector<std::string>{"index.html", "quellix"}));
}

} // namespace
} // namespace quellix
