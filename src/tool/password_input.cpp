// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/password_input.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <istream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace quellix::tool {
namespace {

// The signals that end the program while the password is typed: each first gives the
// terminal its echo back.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the signal handler restores: set before the echo goes off, cleared once it is back.
volatile std::sig_atomic_t echoOffDescriptor = -1;
termios savedMode{};

extern "C" void restoreModeAndDie(int signal)
{
    if (echoOffDescriptor >= 0)
        ::tcsetattr(echoOffDescriptor, TCSANOW, &savedMode);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void writeAll(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // the prompt is a courtesy: the password is read all the same
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The line up to its LF, taken from `nextByte` (a byte, or nothing at the end of the input)
// a byte at a time; nothing when the input ends before any byte.
template <typename NextByte>
std::optional<text::SecretText> readLine(NextByte nextByte)
{
    text::SecretText line;
    for (std::optional<char> c = nextByte(); c; c = nextByte()) {
        if (*c == '\n')
            return line;
        line.push_back(*c);
    }
    if (line.empty())
        return std::nullopt;
    return line;
}

std::optional<char> nextByte(int descriptor)
{
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(descriptor, &c, 1);
        if (got > 0)
            return c;
        if (got == 0)
            return std::nullopt;
        if (errno != EINTR)
            throw std::runtime_error(std::string("the standard input could not be read: ") + std::strerror(errno));
    }
}

std::optional<text::SecretText> readLine(int descriptor)
{
    return readLine([descriptor] { return nextByte(descriptor); });
}

// Echo off while the line is typed, and on again however the reading ends.
class EchoOff {
public:
    explicit EchoOff(int descriptor) : descriptor_(descriptor)
    {
        termios mode{};
        if (::tcgetattr(descriptor, &mode) != 0)
            return;
        savedMode = mode;
        struct sigaction action {};
        action.sa_handler = restoreModeAndDie;
        sigemptyset(&action.sa_mask);
        for (std::size_t n = 0; n < std::size(kEndingSignals); ++n) {
            // A signal the program was started to ignore (nohup) stays ignored.
            ::sigaction(kEndingSignals[n], nullptr, &previous_[n]);
            if (previous_[n].sa_handler != SIG_IGN)
                ::sigaction(kEndingSignals[n], &action, nullptr);
        }
        echoOffDescriptor = descriptor;
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        ::tcsetattr(descriptor, TCSAFLUSH, &mode);
    }

    ~EchoOff()
    {
        if (echoOffDescriptor < 0)
            return;
        ::tcsetattr(descriptor_, TCSANOW, &savedMode);
        echoOffDescriptor = -1;
        for (std::size_t n = 0; n < std::size(kEndingSignals); ++n)
            ::sigaction(kEndingSignals[n], &previous_[n], nullptr);
    }

    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int descriptor_;
    struct sigaction previous_[std::size(kEndingSignals)]{};
};

} // namespace

std::optional<text::SecretText> readPasswordLine(int descriptor, std::string_view prompt)
{
    if (::isatty(descriptor) == 0)
        return readLine(descriptor);
    std::optional<text::SecretText> line;
    {
        const EchoOff echoOff(descriptor);
        writeAll(descriptor, prompt);
        line = readLine(descriptor);
    }
    // The Enter that ended the line was not echoed either.
    writeAll(descriptor, "\n");
    return line;
}

std::optional<text::SecretText> readPasswordLine(std::istream& in)
{
    return readLine([&in]() -> std::optional<char> {
        char c = 0;
        if (in.get(c))
            return c;
        return std::nullopt;
    });
}

} // namespace quellix::tool
