// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <string>

namespace quellix::test {

// How a command-line program ended and what it wrote.
struct ToolRun {
    // -1 when it could not start, did not finish within two minutes, or crashed.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs `command` (the program, then its arguments) to its end, with standard input closed.
inline ToolRun runTool(const QStringList& command,
                       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(command.front(), command.mid(1));
    ToolRun run;
    const bool finished = process.waitForFinished(120000);
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    if (!finished) {
        run.err += "(" + command.join(u' ').toStdString() + ": " + process.errorString().toStdString() + ")";
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    return run;
}

} // namespace quellix::test
