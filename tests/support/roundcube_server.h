// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/ci_run.h"
#include "support/command_output.h"
#include "support/file_contents.h"
#include "support/loopback_port.h"
#include "support/random_secret.h"
#include "support/session_child.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quellix::test {

// How a RoundcubeServer is set up.
struct RoundcubeOptions {
    // "elastic" (Roundcube's own default) or "larry".
    std::string skin = "elastic";
    // How often an open inbox asks for new mail by itself, in seconds.
    int refreshIntervalSeconds = 60;
    // How long a session lives without a request, in minutes (Roundcube takes no less than 2).
    int sessionLifetimeMinutes = 10;
};

// A real Roundcube webmail (Debian's package) in front of one IMAP server on 127.0.0.1, served
// by PHP's own web server on a loopback port of its own. Its configuration, its SQLite database,
// its temporary files and its logs are in a temporary folder; nothing of the package changes.
//
// PHP's server neither stops its worker processes when it is told to stop nor when it dies, so
// the server runs under a small supervisor of the fixture's own: a child of the test process in
// a session of its own, which receives the orphaned workers (it is their subreaper). Told to stop
// (by the destructor, or by the kernel when the test process dies), it ends every process of the
// server and waits for them all, so no PHP process outlives a test.
class RoundcubeServer {
public:
    // Why the server cannot run here, or an empty text when it can; a test skips with it, except
    // where requiredHere() says it must run.
    static std::string unavailable()
    {
        if (::access(kPhp, X_OK) != 0)
            return std::string("PHP's command line is not installed (") + kPhp + ", package php-cli)";
        for (const char* file : {kPublicFolder, kDefaults, kSchema})
            if (::access(file, R_OK) != 0)
                return std::string("Roundcube is not installed (") + file + ", package roundcube-core)";
        for (const char* skin : {"elastic", "larry"})
            if (!std::filesystem::is_directory(std::string(kPublicFolder) + "/skins/" + skin))
                return std::string("Roundcube's skin ") + skin + " is not installed";
        if (commandOutput({kPhp, "-r", "exit(extension_loaded('pdo_sqlite') ? 0 : 1);"}).exitCode != 0)
            return "PHP has no SQLite database driver (package php-sqlite3)";
        return {};
    }

    // Whether a missing Roundcube is an error rather than a reason to skip: in CI, whose run
    // installs it (scripts/install-deps).
    static bool requiredHere() { return testServersRequired(); }

    // Writes the configuration and the database and starts the server, signing in to the IMAP
    // server on 127.0.0.1:`imapPort`; throws std::runtime_error, with the logs, when it does not
    // answer.
    explicit RoundcubeServer(std::uint16_t imapPort, RoundcubeOptions options = {}) : options_(std::move(options))
    {
        std::filesystem::create_directories(folder_.file("config"));
        std::filesystem::create_directories(folder_.file("temp"));
        std::filesystem::create_directories(folder_.file("logs"));
        std::filesystem::create_symlink(kDefaults, folder_.file("config/defaults.inc.php"));
        makeDatabase();
        startOnFreePorts(
            [&] {
                port_ = freeLoopbackPort();
                // Nothing listens there: mail sent from the webmail fails at once.
                writeFileContents(folder_.file("config/config.inc.php"), configuration(imapPort, freeLoopbackPort()));
            },
            [this] { start(); }, [this] { return log(); });
    }

    RoundcubeServer(const RoundcubeServer&) = delete;
    RoundcubeServer& operator=(const RoundcubeServer&) = delete;
    ~RoundcubeServer() { stop(); }

    std::uint16_t port() const noexcept { return port_; }
    // The webmail's start page, which shows the login form.
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    const RoundcubeOptions& options() const noexcept { return options_; }
    // The process group (and session) every process of the server runs in; -1 once stopped.
    pid_t processGroup() const noexcept { return supervisor_; }

    // Ends every session the webmail keeps, as their expiry does: a page signed in before asks
    // the user to sign in again at its next request. Gives how many there were; throws
    // std::runtime_error when the database cannot be changed.
    int endSessions() const
    {
        const CommandOutput ended = commandOutput(
            {kPhp, "-r",
             "$db = new PDO('sqlite:' . $argv[1]); $db->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);"
             " echo $db->exec('DELETE FROM session');",
             folder_.file("roundcube.db")});
        if (ended.exitCode != 0)
            throw std::runtime_error("could not end Roundcube's sessions: " + ended.text);
        return std::atoi(ended.text.c_str());
    }

    // PHP's server log and Roundcube's own error log, for a failure message.
    std::string log() const
    {
        return fileContents(folder_.file("php.log")) + fileContents(folder_.file("logs/errors.log"));
    }

private:
    static constexpr const char* kPhp = "/usr/bin/php";
    static constexpr const char* kPublicFolder = "/var/lib/roundcube/public_html";
    static constexpr const char* kDefaults = "/etc/roundcube/defaults.inc.php";
    static constexpr const char* kSchema = "/usr/share/roundcube/SQL/sqlite.initial.sql";

    // `text` as a single-quoted PHP string.
    static std::string phpString(std::string_view text)
    {
        std::string quoted = "'";
        for (const char ch : text) {
            if (ch == '\\' || ch == '\'')
                quoted += '\\';
            quoted += ch;
        }
        return quoted + "'";
    }

    void makeDatabase() const
    {
        const CommandOutput made = commandOutput(
            {kPhp, "-r",
             "$db = new PDO('sqlite:' . $argv[1]); $db->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);"
             " $db->exec(file_get_contents($argv[2]));",
             folder_.file("roundcube.db"), kSchema});
        if (made.exitCode != 0)
            throw std::runtime_error("could not make Roundcube's database: " + made.text);
    }

    std::string configuration(std::uint16_t imapPort, std::uint16_t closedPort) const
    {
        // The key Roundcube encrypts the IMAP password in the session with: 24 bytes.
        const text::SecretText key = randomSecret(24);
        std::string text = "<?php\n$config = [];\n";
        const auto set = [&text](const char* name, const std::string& value) {
            text += std::string("$config['") + name + "'] = " + value + ";\n";
        };
        set("db_dsnw", phpString("sqlite:///" + folder_.file("roundcube.db") + "?mode=0600"));
        set("imap_host", phpString("127.0.0.1:" + std::to_string(imapPort)));
        set("smtp_host", phpString("127.0.0.1:" + std::to_string(closedPort)));
        set("temp_dir", phpString(folder_.file("temp/")));
        set("log_dir", phpString(folder_.file("logs/")));
        set("des_key", phpString(key.view()));
        set("skin", phpString(options_.skin));
        set("refresh_interval", std::to_string(options_.refreshIntervalSeconds));
        set("session_lifetime", std::to_string(options_.sessionLifetimeMinutes));
        set("plugins", "[]");
        return text;
    }

    void start()
    {
        // Everything the children use is made before the fork: after it, in a process that has
        // threads, only calls that allocate nothing are safe.
        const std::string portArgument = "127.0.0.1:" + std::to_string(port_);
        std::vector<std::string> arguments = {kPhp, "-S", portArgument, "-t", kPublicFolder};
        std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "ROUNDCUBE_CONFIG_DIR=" + folder_.file("config"),
                                                // Pages load their parts in parallel.
                                                "PHP_CLI_SERVER_WORKERS=4"};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        const int logFile = ::open(folder_.file("php.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (logFile < 0)
            throw std::runtime_error("could not open PHP's log");
        const pid_t child = forkIntoOwnSession();
        if (child < 0) {
            ::close(logFile);
            throw std::runtime_error("fork for Roundcube failed");
        }
        if (child == 0)
            supervise(argv.data(), envp.data(), logFile);
        ::close(logFile);
        supervisor_ = child;
        waitUntilAnswering();
    }

    // The supervisor: starts PHP's server and waits until it is told to stop (SIGTERM) or the
    // server ends by itself; then ends every process of its session and collects them all.
    [[noreturn]] static void supervise(char* const* argv, char* const* envp, int logFile)
    {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        // Nothing of the test process stays open in the server: a pipe the test reads to its
        // end (its runner's output among them) would otherwise wait for the server too.
        ::dup2(logFile, STDOUT_FILENO);
        ::dup2(logFile, STDERR_FILENO);
        ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
        ::close_range(3, ~0U, 0);
        ::signal(SIGCHLD, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        sigset_t awaited;
        ::sigemptyset(&awaited);
        ::sigaddset(&awaited, SIGTERM);
        ::sigaddset(&awaited, SIGCHLD);
        sigset_t before;
        ::sigprocmask(SIG_BLOCK, &awaited, &before);
        const pid_t server = ::fork();
        if (server < 0)
            ::_exit(1);
        if (server == 0) {
            ::sigprocmask(SIG_SETMASK, &before, nullptr);
            ::execve(argv[0], argv, envp);
            ::_exit(127);
        }
        int exitCode = 0;
        for (bool running = true; running;) {
            const int signal = ::sigwaitinfo(&awaited, nullptr);
            if (signal == SIGTERM)
                break;
            if (signal != SIGCHLD)
                continue;
            int status = 0;
            for (pid_t ended; (ended = ::waitpid(-1, &status, WNOHANG)) > 0;)
                if (ended == server) {
                    exitCode = 1;
                    running = false;
                }
        }
        // The supervisor has SIGTERM blocked: it reaches every other process of the session.
        ::kill(0, SIGTERM);
        while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
        }
        ::_exit(exitCode);
    }

    // Whether the server answers HTTP on its port with a page (status 200).
    bool answers() const
    {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket < 0)
            return false;
        const timeval bound{1, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        const sockaddr_in address = loopbackAddress(port_);
        std::string answer;
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const std::string request = "GET / HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                        "\r\nConnection: close\r\n\r\n";
            if (::send(socket, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
                char bytes[256];
                for (ssize_t got;
                     answer.find("\r\n") == std::string::npos && (got = ::recv(socket, bytes, sizeof bytes, 0)) > 0;)
                    answer.append(bytes, static_cast<std::size_t>(got));
            }
        }
        ::close(socket);
        return answer.starts_with("HTTP/1.0 200") || answer.starts_with("HTTP/1.1 200");
    }

    void waitUntilAnswering()
    {
        // The first page comes well under a second after the start; the bound only ends a wait
        // for a server that will never answer.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(supervisor_, &status, WNOHANG) == supervisor_) {
                supervisor_ = -1;
                throw std::runtime_error("Roundcube's PHP server ended at its start:\n" + log());
            }
            if (answers())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        stop();
        throw std::runtime_error("Roundcube did not answer on " + address() + "\n" + log());
    }

    void stop()
    {
        if (supervisor_ <= 0)
            return;
        // PHP's processes end at once on SIGTERM, and the supervisor with them.
        stopSessionLeader(supervisor_);
        supervisor_ = -1;
    }

    RoundcubeOptions options_;
    TempFolder folder_;
    std::uint16_t port_ = 0;
    pid_t supervisor_ = -1;
};

} // namespace quellix::test
