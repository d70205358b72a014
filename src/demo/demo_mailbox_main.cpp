// SPDX-License-Identifier: GPL-3.0-or-later
// demo-mailbox PORT [--seconds N] [--endless]: serves the demo mailbox on 127.0.0.1:PORT until
// Ctrl-C, SIGTERM or N seconds (one hour unless given), whichever comes first; with --endless,
// every "Check Mail" brings new mail for as long as it runs. --help and --version say so on
// standard output.
#include "demo/demo_server.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <charconv>
#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Runs the demo mail server as a command-line program: arguments are parsed first, then the stop
// signals are caught, then the server listens and the event loop runs until something quits it. A
// signal handler may do very little, so it passes a byte through a socket pair to a notifier in
// the event loop. That notifier and the timer both end in the same quit, so either way main
// returns normally and the server is destroyed in order. Wrong usage exits with 2, a failed start
// with 1.
constexpr std::string_view kUsage =
    "usage: demo-mailbox PORT [--seconds N] [--endless]\n"
    "       demo-mailbox --help | --version\n"
    "Serves a demo webmail on http://127.0.0.1:PORT/ (PORT 0: any free port; the address is\n"
    "printed as the first line) until Ctrl-C or N seconds have passed (default 3600).\n"
    "--endless: after the twelve messages on the way, every Check Mail brings three new ones.\n";

// QTimer counts in milliseconds within an int.
constexpr long kMostSeconds = 2'000'000;

struct Options {
    quint16 port = 0;
    long seconds = 3600;
    quellix::demo::Arrivals arrivals = quellix::demo::Arrivals::Listed;
};

// A command line that does not fit, naming the argument at fault.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Takes decimal digits with an optional minus, and nothing else: from_chars accepts no leading
// blank or plus sign. A number too large for long comes back as an error, not as a wrapped value.
std::optional<long> parseNumber(std::string_view text, long least, long most)
{
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end must be the end of the text, or "80x" would pass as 80.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < least || value > most)
        return std::nullopt;
    return value;
}

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// The port first, then each option at most once, in any order.
Options parseArguments(int argc, char** argv)
{
    if (argc < 2)
        throw UsageError("PORT is missing");
    Options options;
    const auto port = parseNumber(argv[1], 0, 65535);
    if (!port)
        throw UsageError(quoted(argv[1]) + " is not a port (0 to 65535)");
    // The range was checked above, so the narrowing loses nothing.
    options.port = static_cast<quint16>(*port);
    bool secondsGiven = false;
    bool endlessGiven = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option(argv[i]);
        if (option == "--seconds") {
            if (secondsGiven)
                throw UsageError("--seconds is given twice");
            if (i + 1 == argc)
                throw UsageError("--seconds needs a number of seconds");
            // Stepping i here consumes the value, so the loop does not take it for an option, and
            // the message below names the value rather than "--seconds".
            const auto seconds = parseNumber(argv[++i], 1, kMostSeconds);
            if (!seconds)
                throw UsageError(quoted(argv[i]) + " is not a number of seconds (1 to " + std::to_string(kMostSeconds) +
                                 ")");
            options.seconds = *seconds;
            secondsGiven = true;
        } else if (option == "--endless") {
            if (endlessGiven)
                throw UsageError("--endless is given twice");
            options.arrivals = quellix::demo::Arrivals::Endless;
            endlessGiven = true;
        } else if (option.starts_with("-")) {
            throw UsageError("unknown option " + quoted(option));
        } else {
            throw UsageError("unexpected argument " + quoted(option));
        }
    }
    return options;
}

// SIGINT and SIGTERM only write a byte here; the event loop reads it and ends in order.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // write is among the few calls allowed in a signal handler; allocating, locking or calling Qt
    // here could deadlock.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

bool catchStopSignals()
{
    // The pair must exist before the handlers are installed, since onSignal writes to it at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are restarted where the system allows it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    // --help wins wherever it stands, even beside arguments that would be refused; --version
    // counts only when alone.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help") {
            std::cout << kUsage;
            return 0;
        }
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "demo-mailbox " QUELLIX_VERSION "\n";
        return 0;
    }
    Options options;
    try {
        options = parseArguments(argc, argv);
    } catch (const UsageError& error) {
        std::cerr << "demo-mailbox: " << error.what() << '\n' << kUsage;
        return 2;
    }
    QCoreApplication app(argc, argv);
    // Caught before the server starts: a signal that comes before the event loop runs leaves its
    // byte waiting, and the notifier fires once the loop starts.
    if (!catchStopSignals()) {
        std::cerr << "demo-mailbox: cannot catch the stop signals\n";
        return 1;
    }
    QSocketNotifier stopNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    // Declared after the application object, so it is destroyed first, and its destructor waits
    // for the server's thread to finish.
    quellix::demo::DemoServer server(quellix::demo::Mailbox::seeded(options.arrivals));
    if (!server.listen(options.port)) {
        std::cerr << "demo-mailbox: cannot listen on 127.0.0.1:" << options.port << ": "
                  << server.errorString().toStdString() << '\n';
        return 1;
    }
    // Printed only once listening has succeeded, because port 0 gets its real number then. endl
    // flushes, so a program reading the output through a pipe gets the address at once.
    std::cout << server.address().toString().toStdString() << std::endl;

    // The largest value accepted, 2,000,000 seconds, is 2,000,000,000 milliseconds, just under the
    // int limit of 2,147,483,647.
    QTimer::singleShot(std::chrono::seconds(options.seconds), &app, &QCoreApplication::quit);
    return app.exec();
}
