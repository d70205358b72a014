// demo-mailbox PORT [--seconds N] [--endless]: serves the demo mailbox on 127.0.0.1:PORT until
// Ctrl-C, SIGTERM or N seconds (one hour unless given), whichever comes first; with --endless,
// every "Check Mail" brings new mail for as long as it runs.
#include "demo/demo_server.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <charconv>
#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::string_view kUsage =
    "usage: demo-mailbox PORT [--seconds N] [--endless]\n"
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

std::optional<long> parseNumber(std::string_view text, long most)
{
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > most)
        return std::nullopt;
    return value;
}

// The port first, then each option at most once, in any order.
std::optional<Options> parseArguments(int argc, char** argv)
{
    if (argc < 2)
        return std::nullopt;
    Options options;
    const auto port = parseNumber(argv[1], 65535);
    if (!port)
        return std::nullopt;
    options.port = static_cast<quint16>(*port);
    bool secondsGiven = false;
    bool endlessGiven = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option(argv[i]);
        if (option == "--seconds" && !secondsGiven && i + 1 < argc) {
            const auto seconds = parseNumber(argv[++i], kMostSeconds);
            if (!seconds || *seconds == 0)
                return std::nullopt;
            options.seconds = *seconds;
            secondsGiven = true;
        } else if (option == "--endless" && !endlessGiven) {
            options.arrivals = quellix::demo::Arrivals::Endless;
            endlessGiven = true;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// SIGINT and SIGTERM only write a byte here; the event loop reads it and ends in order.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

bool catchStopSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = parseArguments(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return 2;
    }
    QCoreApplication app(argc, argv);
    if (!catchStopSignals()) {
        std::cerr << "demo-mailbox: cannot catch the stop signals\n";
        return 1;
    }
    QSocketNotifier stopNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    quellix::demo::DemoServer server(quellix::demo::Mailbox::seeded(options->arrivals));
    if (!server.listen(options->port)) {
        std::cerr << "demo-mailbox: cannot listen on 127.0.0.1:" << options->port << ": "
                  << server.errorString().toStdString() << '\n';
        return 1;
    }
    std::cout << server.address().toString().toStdString() << std::endl;

    QTimer::singleShot(std::chrono::seconds(options->seconds), &app, &QCoreApplication::quit);
    return app.exec();
}
