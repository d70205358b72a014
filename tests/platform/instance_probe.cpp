// SPDX-License-Identifier: GPL-3.0-or-later
// A start of the program reduced to its claim on the one running copy. It claims in the
// folder given as its argument (the user's runtime folder when there is none) and says
// "first" or "second". The running copy then says "told" for every later start, and quits
// when its standard input ends.
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    quellix::SingleInstance instance(QStringLiteral("Quellix"), QStringLiteral("Quellix_1"), folder);
    if (!instance.claim()) {
        say("second");
        return 0;
    }
    QObject::connect(&instance, &quellix::SingleInstance::anotherStartRequested, [] { say("told"); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) > 0)
            return;
        input.setEnabled(false);
        // Starts already accepted are still announced before the copy goes.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        say("bye");
        QCoreApplication::quit();
    });

    say("first");
    return QCoreApplication::exec();
}
