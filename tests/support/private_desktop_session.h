// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/descriptor_reading.h"

// A desktop session of the test's own inside a temporary folder: a private D-Bus session
// bus (dbus-daemon, listening on a socket in the folder only, starting no service by
// itself) and, when asked for, the desktop's secret service on it (gnome-keyring-daemon,
// its login keyring made and unlocked with a password fed on its standard input, kept in
// the folder); or a session with no bus at all. Both stop with the object and, should the
// test die first, with the test. The user's folders (home, settings, data, runtime) are in
// the temporary folder too. environment() is what a program in that session has; enter it
// before the first use of D-Bus in a process, since a process keeps its first session bus.
#include "support/temp_folder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quellix::test {

class PrivateDesktopSession {
public:
    enum class SecretService {
        Running,      // on the session bus
        Missing,      // a session bus without it
        NoSessionBus, // no session bus, and none where one is looked for when unnamed
    };

    explicit PrivateDesktopSession(SecretService secretService)
    {
        std::filesystem::create_directories(home());
        std::filesystem::create_directories(runtimeFolder());
        ::chmod(runtimeFolder().c_str(), 0700);
        environment_ = {
            {"HOME", home()},
            {"XDG_RUNTIME_DIR", runtimeFolder()},
            {"XDG_DATA_HOME", home() + "/.local/share"},
            {"XDG_CONFIG_HOME", home() + "/.config"},
        };
        if (secretService == SecretService::NoSessionBus)
            return;
        environment_.emplace_back("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder_.file("bus"));
        if (!startBus())
            return;
        if (secretService == SecretService::Running)
            startKeyring();
    }
    PrivateDesktopSession(const PrivateDesktopSession&) = delete;
    PrivateDesktopSession& operator=(const PrivateDesktopSession&) = delete;
    ~PrivateDesktopSession()
    {
        stop(keyringPid_);
        stop(busPid_);
    }

    // Empty when the session (and the secret service, when asked for) is up.
    const std::string& failure() const { return failure_; }
    // The variables of a program in this session.
    const std::vector<std::pair<std::string, std::string>>& environment() const { return environment_; }
    // The session user's home folder: the keyring's files are under it.
    std::string home() const { return folder_.file("home"); }
    const std::string& folder() const { return folder_.path(); }

    void enterInThisProcess() const
    {
        // Nor a bus started for an X display.
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("DISPLAY");
        for (const auto& [name, value] : environment_)
            ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::string runtimeFolder() const { return folder_.file("runtime"); }

    // Forks a child that takes the session's environment and runs `arguments`; `input`, when
    // given, is written to its standard input, which is then closed.
    pid_t spawn(const std::vector<std::string>& arguments, const std::string* input = nullptr, int keepOpen = -1)
    {
        int stdinEnds[2] = {-1, -1};
        if (input != nullptr && ::pipe2(stdinEnds, O_CLOEXEC) != 0)
            return -1;
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            enterInThisProcess();
            if (input != nullptr)
                ::dup2(stdinEnds[0], STDIN_FILENO);
            if (keepOpen >= 0)
                ::fcntl(keepOpen, F_SETFD, 0);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        if (input != nullptr) {
            ::close(stdinEnds[0]);
            if (pid > 0 && ::write(stdinEnds[1], input->data(), input->size()) < 0)
                failure_ = "cannot feed " + arguments[0];
            ::close(stdinEnds[1]);
        }
        return pid;
    }

    bool startBus()
    {
        const std::string config = folder_.file("bus.conf");
        std::ofstream(config)
            << "<busconfig><type>session</type><listen>unix:path=" << folder_.file("bus")
            << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            failure_ = "pipe failed";
            return false;
        }
        busPid_ = spawn({"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + config,
                         "--print-address=" + std::to_string(ends[1])},
                        nullptr, ends[1]);
        ::close(ends[1]);
        // The bus prints its address once it listens.
        const std::string address = readFirstLine(ends[0], 30000);
        ::close(ends[0]);
        if (busPid_ < 0 || address.find('\n') == std::string::npos) {
            failure_ = "dbus-daemon did not start";
            return false;
        }
        return true;
    }

    void startKeyring()
    {
        const std::string password = "keyring password";
        keyringPid_ = spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, &password);
        // Up once its name is on the bus; gdbus gives up after its own bound.
        const pid_t waiter = spawn({"gdbus", "wait", "--session", "--timeout", "30", "org.freedesktop.secrets"});
        int status = 1;
        while (waiter > 0 && ::waitpid(waiter, &status, 0) < 0 && errno == EINTR) {
        }
        if (keyringPid_ < 0 || waiter < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            failure_ = "gnome-keyring-daemon did not come onto the bus";
    }

    static void stop(pid_t pid)
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

    TempFolder folder_;
    std::vector<std::pair<std::string, std::string>> environment_;
    std::string failure_;
    pid_t busPid_ = -1;
    pid_t keyringPid_ = -1;
};

// A test program's own desktop session, entered as the object is made: as a global of the
// test file, it is taken on before the application (and anything in it) could reach or look
// for a session bus.
struct EnteredDesktopSession {
    explicit EnteredDesktopSession(PrivateDesktopSession::SecretService secretService) : session(secretService)
    {
        session.enterInThisProcess();
    }

    PrivateDesktopSession session;
};

} // namespace quellix::test
