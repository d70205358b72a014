// demo-mailbox as scripts/run starts it: its address on the first line, its ends, its refusals.
#include "demo/demo_test_support.h"

#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace quellix::demo {
namespace {

using ::testing::HasSubstr;

constexpr int kBound = 15000; // ms; generous, only so a broken program cannot hang the test

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs demo-mailbox with `arguments` until it ends by itself.
Outcome runToEnd(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(QUELLIX_DEMO_BINARY), arguments);
    Outcome run;
    if (!process.waitForFinished(kBound)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

TEST(DemoMailboxProgram, PrintsItsAddressServesAndStopsCleanlyOnASignal)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        QProcess process;
        process.start(QStringLiteral(QUELLIX_DEMO_BINARY), {"0", "--seconds", "60"});
        ASSERT_TRUE(process.waitForReadyRead(kBound)) << process.readAllStandardError().toStdString();
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        const auto match =
            QRegularExpression(QStringLiteral(R"(^http://127\.0\.0\.1:(\d+)/$)")).match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const auto port = static_cast<quint16>(match.captured(1).toUInt());

        EXPECT_EQ(test::exchange(port, test::get("/inbox")).status, 200);

        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(kBound)) << "signal " << signal;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "signal " << signal;
        EXPECT_EQ(process.exitCode(), 0) << "signal " << signal;
    }
}

TEST(DemoMailboxProgram, EndsByItselfWhenItsTimeIsUp)
{
    const Outcome run = runToEnd({"0", "--seconds", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("http://127.0.0.1:")) << run.out;
}

TEST(DemoMailboxProgram, RefusesBadArgumentsWithItsUsage)
{
    const QStringList cases[] = {
        {},
        {"abc"},
        {"-1"},
        {"65536"},
        {"8931", "extra"},
        {"8931", "--seconds"},
        {"8931", "--seconds", "0"},
        {"8931", "--seconds", "-5"},
        {"8931", "--seconds", "ten"},
        {"8931", "--seconds", "99999999999"},
        {"8931", "--minutes", "5"},
        {"8931", "--seconds", "5", "more"},
    };
    for (const QStringList& arguments : cases) {
        const Outcome run = runToEnd(arguments);
        const std::string what = arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, 2) << what;
        EXPECT_THAT(run.err, HasSubstr("usage: demo-mailbox PORT [--seconds N]")) << what;
        EXPECT_EQ(run.out, "") << what;
    }
}

TEST(DemoMailboxProgram, SaysSoWhenThePortIsTaken)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(holder.serverPort());
    const Outcome run = runToEnd({port, "--seconds", "5"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("cannot listen on 127.0.0.1:" + port.toStdString()));
    EXPECT_EQ(run.out, "");
}

} // namespace
} // namespace quellix::demo
