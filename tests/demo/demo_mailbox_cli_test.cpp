// SPDX-License-Identifier: GPL-3.0-or-later
// demo-mailbox as scripts/run starts it: its address on the first line, its ends, its refusals.
#include "demo/demo_test_support.h"
#include "support/tool_run.h"

#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

namespace quellix::demo {
namespace {

using quellix::test::ToolRun;
using ::testing::HasSubstr;

// Runs the demo-mailbox program as a separate process and checks what a caller can see of it: its
// output, its exit code and its answers over HTTP. Runs that end by themselves go through
// runToEnd. Runs that must stay up go through startServing, which has to read the printed address
// first, because port 0 leaves the choice of port to the system. Exit code 0 stands for a normal
// end, help or version, 1 for a port that is taken, and 2 for bad arguments.
constexpr int kBound = 15000; // ms; generous, only so a broken program cannot hang the test

// Runs demo-mailbox with `arguments` until it ends by itself.
ToolRun runToEnd(const QStringList& arguments)
{
    return quellix::test::runTool(QStringList{QStringLiteral(QUELLIX_DEMO_BINARY)} + arguments);
}

// Starts demo-mailbox with `arguments` and reads the address it prints first; its port, or 0
// when it printed none (the test has then failed).
quint16 startServing(QProcess& process, const QStringList& arguments)
{
    process.start(QStringLiteral(QUELLIX_DEMO_BINARY), arguments);
    if (!process.waitForReadyRead(kBound)) {
        ADD_FAILURE() << "no address: " << process.readAllStandardError().toStdString();
        return 0;
    }
    const QString line = QString::fromUtf8(process.readLine()).trimmed();
    const auto match = QRegularExpression(QStringLiteral(R"(^http://127\.0\.0\.1:(\d+)/$)")).match(line);
    EXPECT_TRUE(match.hasMatch()) << line.toStdString();
    return static_cast<quint16>(match.captured(1).toUInt());
}

TEST(DemoMailboxProgram, PrintsItsAddressServesAndStopsCleanlyOnASignal)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        QProcess process;
        // The program would stop by itself only after 60 seconds. The wait below allows 15, so an
        // end within it comes from the signal.
        const quint16 port = startServing(process, {"0", "--seconds", "60"});
        ASSERT_NE(port, 0);

        EXPECT_EQ(test::exchange(port, test::get("/inbox")).status, 200);

        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(kBound)) << "signal " << signal;
        // QProcess reports CrashExit for a process that a signal killed. NormalExit therefore
        // shows that the program caught the signal and left by its own exit.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "signal " << signal;
        EXPECT_EQ(process.exitCode(), 0) << "signal " << signal;
    }
}

// Six presses of Check Mail: the twelve messages on the way come in four, and only with
// --endless does mail keep coming after them.
TEST(DemoMailboxProgram, DeliversMailOnEveryCheckWithEndless)
{
    const struct {
        QStringList arguments;
        std::size_t messages;
    } cases[] = {
        {{"0", "--seconds", "60"}, 24},
        {{"0", "--endless"}, 30},
        {{"0", "--seconds", "60", "--endless"}, 30},
        {{"0", "--endless", "--seconds", "60"}, 30},
    };
    for (const auto& [arguments, messages] : cases) {
        const std::string what = arguments.join(' ').toStdString();
        QProcess process;
        const quint16 port = startServing(process, arguments);
        ASSERT_NE(port, 0) << what;
        for (int press = 0; press < 6; ++press)
            EXPECT_EQ(test::exchange(port, test::postForm(port, "/checkmail", "")).status, 303) << what;
        const std::string text = test::exchange(port, test::get("/mailbox.txt")).body;
        EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), messages + 1) << what << "\n"
                                                                                                      << text;
        EXPECT_TRUE(text.ends_with("waiting\t0\n")) << what;
        process.terminate();
        EXPECT_TRUE(process.waitForFinished(kBound)) << what;
    }
}

TEST(DemoMailboxProgram, EndsByItselfWhenItsTimeIsUp)
{
    const ToolRun run = runToEnd({"0", "--seconds", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("http://127.0.0.1:")) << run.out;
}

TEST(DemoMailboxProgram, RefusesBadArgumentsNamingTheOneAtFault)
{
    // The port is taken from the first argument, so "--endless" in that place is reported as a bad
    // port, not as an option. 65536 is the first number above the range.
    const struct {
        QStringList arguments;
        const char* fault;
    } cases[] = {
        {{}, "PORT is missing"},
        {{"abc"}, "\"abc\" is not a port (0 to 65535)"},
        {{"-1"}, "\"-1\" is not a port (0 to 65535)"},
        {{"65536"}, "\"65536\" is not a port (0 to 65535)"},
        {{"8931", "extra"}, "unexpected argument \"extra\""},
        {{"8931", "--seconds"}, "--seconds needs a number of seconds"},
        {{"8931", "--seconds", "0"}, "\"0\" is not a number of seconds (1 to 2000000)"},
        {{"8931", "--seconds", "-5"}, "\"-5\" is not a number of seconds (1 to 2000000)"},
        {{"8931", "--seconds", "ten"}, "\"ten\" is not a number of seconds (1 to 2000000)"},
        {{"8931", "--seconds", "99999999999"}, "\"99999999999\" is not a number of seconds (1 to 2000000)"},
        {{"8931", "--minutes", "5"}, "unknown option \"--minutes\""},
        {{"8931", "--seconds", "5", "more"}, "unexpected argument \"more\""},
        {{"8931", "--seconds", "5", "--seconds", "6"}, "--seconds is given twice"},
        {{"8931", "--endless", "--endless"}, "--endless is given twice"},
        {{"8931", "--endless", "5"}, "unexpected argument \"5\""},
        {{"--endless", "8931"}, "\"--endless\" is not a port (0 to 65535)"},
    };
    for (const auto& [arguments, fault] : cases) {
        const ToolRun run = runToEnd(arguments);
        const std::string what = arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, 2) << what;
        // The line break in the expected prefix makes the fault the complete first line, so extra
        // words after it would fail.
        EXPECT_TRUE(run.err.starts_with("demo-mailbox: " + std::string(fault) + "\n")) << what << "\n" << run.err;
        EXPECT_THAT(run.err, HasSubstr("usage: demo-mailbox PORT [--seconds N] [--endless]")) << what;
        // A script that reads the address from standard output must get nothing from a refused
        // start.
        EXPECT_EQ(run.out, "") << what;
    }
}

TEST(DemoMailboxProgram, HelpAndVersionGoToStandardOutput)
{
    // Help is also given after a valid port, and the program then ends instead of serving.
    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"8931", "--help"}}) {
        const ToolRun run = runToEnd(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(run.out.starts_with("usage: demo-mailbox PORT [--seconds N] [--endless]\n")) << run.out;
        EXPECT_EQ(run.err, "");
    }
    const ToolRun version = runToEnd({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "demo-mailbox " QUELLIX_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST(DemoMailboxProgram, SaysSoWhenThePortIsTaken)
{
    // The holder must stay alive until the run has ended, or the port would be free again.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(holder.serverPort());
    // The time limit ends the run even if the program should manage to listen.
    const ToolRun run = runToEnd({port, "--seconds", "5"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("cannot listen on 127.0.0.1:" + port.toStdString()));
    EXPECT_EQ(run.out, "");
}

} // namespace
} // namespace quellix::demo
