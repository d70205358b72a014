// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/command_output.h"
#include "support/file_contents.h"
#include "support/loopback_port.h"
#include "support/process_status.h"
#include "support/temp_folder.h"

#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quellix::test {

// How a DovecotServer is set up.
struct DovecotOptions {
    std::string user = "tester";
    std::string password = "secret";
    // TLS with a fresh self-signed certificate: STARTTLS on port(), TLS from the first
    // byte on tlsPort(). Without it the server offers no STARTTLS and has no TLS port.
    bool tls = false;
    // Leave MOVE or IDLE out of the capabilities the client is told (the server still
    // accepts the commands), as a server without them shows itself.
    bool hideMove = false;
    bool hideIdle = false;
    // The mailbox flagged \Trash (special use) and created at the first login; none at
    // all when empty: then the account has no Trash until a client creates one.
    std::string flaggedTrash = "Trash";
    // Signing in with an OAuth 2.0 access token (SASL XOAUTH2 and OAUTHBEARER) instead of the
    // password: the server asks this address (an authorization server's userinfo endpoint)
    // with the token, and takes the user from the `email` it answers, so `user` is then the
    // e-mail address. Empty: the password, with PLAIN and LOGIN.
    std::string oauth2UserinfoUrl = {};
};

// A real Dovecot IMAP server for one account, listening on 127.0.0.1 only, with all its files
// (configuration, sockets, log, mail) in a temporary folder of its own. The mail is a maildir
// the test fills directly, so that a mailbox of 10,000 messages takes a moment.
//
// The server is a child of the test process: it stops with the object, and also when the
// test process dies (the kernel sends it SIGTERM then), so no server outlives a test run. The
// kernel sends that signal when the thread that started the server ends, so a server started
// in a thread of its own stops with that thread.
// Dovecot's login processes refuse to run as root and its mail processes as a system user
// below first_valid_uid, so it needs root to start (see unavailable()); the mail belongs to
// the `dovecot` user.
class DovecotServer {
public:
    // Why the server cannot run here, or an empty text when it can; a test skips with it.
    static std::string unavailable()
    {
        if (::geteuid() != 0)
            return "Dovecot needs root to start its login and mail processes as their own users";
        if (::access(kProgram, X_OK) != 0)
            return std::string("Dovecot is not installed (") + kProgram + ")";
        if (::getpwnam("dovecot") == nullptr || ::getpwnam("dovenull") == nullptr)
            return "the users dovecot and dovenull are missing";
        return {};
    }

    // Writes the configuration (and the certificate) and starts the server; throws
    // std::runtime_error, with the server's log, when it does not come up.
    explicit DovecotServer(DovecotOptions options = {}) : options_(std::move(options))
    {
        const passwd* mailUser = ::getpwnam("dovecot");
        if (mailUser == nullptr)
            throw std::runtime_error("no user dovecot");
        mailUid_ = mailUser->pw_uid;
        mailGid_ = mailUser->pw_gid;
        // The mail processes run as `dovecot` and must reach the home folder inside.
        ::chmod(folder_.path().c_str(), 0755);
        if (options_.tls)
            makeCertificate();
        makeOwnedFolder(folder_.file("home"));
        makeOwnedFolder(folder_.file("rawlog"));
        mailboxFolder("INBOX");
        writeFileContents(folder_.file("passwd"), options_.user + ":{PLAIN}" + options_.password + "\n");
        if (!options_.oauth2UserinfoUrl.empty())
            writeFileContents(folder_.file("oauth2.conf"),
                              "introspection_mode = auth\nintrospection_url = " + options_.oauth2UserinfoUrl +
                                  "\nusername_attribute = email\n");
        startOnFreePorts(
            [this] {
                port_ = freeLoopbackPort();
                tlsPort_ = options_.tls ? freeLoopbackPort() : 0;
                writeFileContents(folder_.file("dovecot.conf"), configuration());
            },
            [this] { start(); }, [this] { return log(); });
    }

    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;
    // Kills the server: nothing of it is kept, and a clean stop can take seconds.
    ~DovecotServer()
    {
        kill();
        releasePorts();
    }

    // The IMAP port: plain, with STARTTLS offered when the server has TLS.
    std::uint16_t port() const noexcept { return port_; }
    // The port with TLS from the first byte; 0 without TLS.
    std::uint16_t tlsPort() const noexcept { return tlsPort_; }
    const DovecotOptions& options() const noexcept { return options_; }
    // The file the server reads the account's password from, as "USER:{PLAIN}PASSWORD" and a
    // LF; the next login reads what a test writes there.
    std::string passwordFile() const { return folder_.file("passwd"); }
    // The server's certificate (PEM); empty without TLS.
    std::string certificateFile() const { return options_.tls ? folder_.file("cert.pem") : std::string(); }

    // Puts a message (raw RFC 822 text, CRLF line ends) into `mailbox` ("INBOX", or any other
    // name, made when missing; names beyond ASCII are given as the server keeps them, in IMAP's
    // modified UTF-7: "Entw&APw-rfe"). Messages get UIDs in the order they were added. `maildirFlags`
    // are the flags it already has, in maildir letters: "S" seen, "T" deleted (\Deleted).
    // The server may be running: it finds the new message as it would a delivery.
    void addMessage(const std::string& mailbox, std::string_view raw, std::string_view maildirFlags = {})
    {
        const std::string folder = mailboxFolder(mailbox);
        const std::string name = maildirName(nextMessage_++, raw);
        const std::string written = folder + "/tmp/" + name;
        writeFileContents(written, raw);
        if (::chown(written.c_str(), mailUid_, mailGid_) != 0)
            throw std::runtime_error("chown " + written);
        const std::string placed = maildirFlags.empty() ? folder + "/new/" + name
                                                        : folder + "/cur/" + name + ":2," + std::string(maildirFlags);
        std::filesystem::rename(written, placed);
    }

    // Hands a message to Dovecot itself (doveadm save), as another client appending it over
    // IMAP does: Dovecot records it in the mailbox's index at once and tells sessions in IDLE.
    // Here `mailbox` is named as the user reads it ("Entwürfe") and must exist.
    void deliverMessage(const std::string& mailbox, std::string_view raw) const
    {
        const std::string file = folder_.file("delivered.eml");
        writeFileContents(file, raw);
        administer("save into " + mailbox, {"save", "-u", options_.user, "-m", mailbox}, file);
    }

    // Has Dovecot take in the messages addMessage() put into `mailbox`, as the first session
    // that opens it does. Two sessions that open a mailbox of such messages first, at the same
    // moment, can disagree until their next look: one of Roundcube's first two requests after
    // its sign-in was answered STATUS INBOX (MESSAGES 0) while the other's said 3, and the
    // webmail showed an empty inbox. Named as for deliverMessage().
    void takeInAddedMessages(const std::string& mailbox) const
    {
        administer("fetch from " + mailbox, {"fetch", "-u", options_.user, "uid", "mailbox", mailbox});
    }

    // Deletes `mailbox` and makes it anew, empty, through Dovecot itself (doveadm mailbox
    // delete and create), as another client's DELETE and CREATE do: sessions that have it
    // selected are told at their next command. Named as for deliverMessage().
    void remakeMailbox(const std::string& mailbox) const
    {
        for (const char* step : {"delete", "create"})
            administer(std::string("mailbox ") + step + " " + mailbox, {"mailbox", step, "-u", options_.user, mailbox});
    }

    // Every message of `mailbox` as Dovecot numbers it for its clients: the UID and the Subject
    // header, in the order of the UIDs. Named as for deliverMessage().
    std::vector<std::pair<std::uint32_t, std::string>> uidsAndSubjects(const std::string& mailbox) const
    {
        return uidsAnd(mailbox, "hdr.subject");
    }

    // The same with the message's flags as IMAP gives them ("\Seen \Flagged"; empty when none).
    std::vector<std::pair<std::uint32_t, std::string>> uidsAndFlags(const std::string& mailbox) const
    {
        return uidsAnd(mailbox, "flags");
    }

    void addMessages(const std::string& mailbox, std::span<const std::string> raws)
    {
        for (const std::string& raw : raws)
            addMessage(mailbox, raw);
    }

    // The raw text of every message in `mailbox` (expunged ones are gone, ones only flagged
    // \Deleted are still there), sorted; empty for a mailbox that does not exist.
    std::vector<std::string> messages(const std::string& mailbox) const
    {
        std::vector<std::string> texts;
        const std::string folder = mailboxPath(mailbox);
        for (const char* part : {"/cur", "/new"}) {
            std::error_code missing;
            for (const auto& entry : std::filesystem::directory_iterator(folder + part, missing))
                texts.push_back(fileContents(entry.path().string()));
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // Removes `mailbox` with its messages and the server's index of it, as deleting it in
    // another mail program does; adding a message makes it anew, under a new UIDVALIDITY.
    void removeMailbox(const std::string& mailbox) const { std::filesystem::remove_all(mailboxPath(mailbox)); }

    // The maildir folder of `mailbox` on the server's disk ("INBOX", or any other name, as for
    // addMessage()), for a test that leaves there what a crashed mail process would.
    std::string mailboxPath(const std::string& mailbox) const
    {
        const std::string root = folder_.file("home/" + options_.user + "/Maildir");
        return mailbox == "INBOX" ? root : root + "/." + mailbox;
    }

    // Whether `mailbox` exists on the server's disk.
    bool hasMailbox(const std::string& mailbox) const { return std::filesystem::exists(mailboxPath(mailbox) + "/cur"); }

    // Every command the clients sent after logging in, as the server received them, in the
    // order of the sessions.
    std::string clientCommands() const
    {
        std::vector<std::string> logs;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.file("rawlog")))
            if (entry.path().extension() == ".in")
                logs.push_back(entry.path().string());
        std::sort(logs.begin(), logs.end());
        std::string commands;
        for (const std::string& log : logs)
            commands += fileContents(log);
        return commands;
    }

    // The server's own log, for a failure message.
    std::string log() const { return fileContents(folder_.file("dovecot.log")); }

    // Starts the server again after stop() or kill(), on the same ports with the same mail,
    // without the lock files a killed server's mail processes left in it.
    void start()
    {
        if (master_ > 0)
            return;
        removeLeftLocks();
        std::fflush(nullptr);
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child < 0)
            throw std::runtime_error("fork for Dovecot failed");
        if (child == 0) {
            // Its own process group, so that kill() reaches every process of the server; and
            // SIGTERM when the test process dies, which makes Dovecot stop all of them.
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
            const std::string configurationFile = folder_.file("dovecot.conf");
            ::execl(kProgram, kProgram, "-F", "-c", configurationFile.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        master_ = child;
        waitUntilListening();
        releasePorts();
    }

    // Stops the server as an administrator does (SIGTERM): its processes end their work and
    // close the connections. A login process that served a client may keep the server up for
    // some seconds more.
    void stop() { end(SIGTERM); }

    // Kills every process of the server at once (SIGKILL), as a crash or a power cut does:
    // connections break without a word from the server.
    void kill() { end(SIGKILL); }

    // Stops every process of the server where it stands (SIGSTOP) and lets them go on
    // (SIGCONT): a server that keeps its connections open and answers nothing meanwhile.
    void freeze() const
    {
        if (master_ > 0)
            ::kill(-master_, SIGSTOP);
    }
    void thaw() const
    {
        if (master_ > 0)
            ::kill(-master_, SIGCONT);
    }

    bool running() const noexcept { return master_ > 0; }

private:
    static constexpr const char* kProgram = "/usr/sbin/dovecot";
    static constexpr const char* kAdministration = "/usr/bin/doveadm";

    // Runs doveadm on this server with `arguments` (and `inputFile` as its input) and gives
    // what it printed; throws, naming `what` it was to do, when it fails.
    std::string administer(const std::string& what, std::vector<std::string> arguments,
                           const std::string& inputFile = {}) const
    {
        arguments.insert(arguments.begin(), {kAdministration, "-c", folder_.file("dovecot.conf")});
        const CommandOutput done = commandOutput(arguments, inputFile);
        if (done.exitCode != 0)
            throw std::runtime_error("doveadm " + what + " failed: " + done.text);
        return done.text;
    }

    // The UID and one more field (a doveadm fetch field) of every message in `mailbox`.
    std::vector<std::pair<std::uint32_t, std::string>> uidsAnd(const std::string& mailbox,
                                                               const std::string& field) const
    {
        const std::string fetched = administer("fetch from " + mailbox, {"-f", "tab", "fetch", "-u", options_.user,
                                                                         "uid " + field, "mailbox", mailbox});
        std::vector<std::pair<std::uint32_t, std::string>> messages;
        std::istringstream lines(fetched);
        std::string line;
        std::getline(lines, line); // the names of the columns
        while (std::getline(lines, line)) {
            const std::size_t tab = line.find('\t');
            if (tab != std::string::npos)
                messages.emplace_back(static_cast<std::uint32_t>(std::stoul(line.substr(0, tab))),
                                      line.substr(tab + 1));
        }
        return messages;
    }

    void waitUntilListening()
    {
        // Starting takes well under a second; the bound only ends a wait for a server that
        // will never listen.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            int status = 0;
            if (::waitpid(master_, &status, WNOHANG) == master_) {
                master_ = -1;
                throw std::runtime_error("Dovecot ended at its start:\n" + log());
            }
            // Another test's server may have taken the port first and answer there; only the
            // greeting of this one means it listens (its master opens every listener or ends).
            if (acceptsOnLoopback(port_) && (tlsPort_ == 0 || acceptsOnLoopback(tlsPort_))) {
                if (greetingOnLoopback(port_).find(greeting()) != std::string::npos)
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill();
        throw std::runtime_error("Dovecot did not listen on 127.0.0.1:" + std::to_string(port_) + "\n" + log());
    }

    void end(int signal)
    {
        if (master_ <= 0)
            return;
        // To every process of the server at once: the master alone waits for its login
        // processes to give up on their clients.
        ::kill(-master_, signal);
        int status = 0;
        while (::waitpid(master_, &status, 0) < 0 && errno == EINTR) {
        }
        // The master ends first; a killed mail process may still be finishing the write it was
        // in, and none may touch the mail once the server counts as down. Those that ended
        // wait to be collected by init: they touch nothing more. The bound only ends a wait
        // for a process that never ends.
        const auto anyRunning = [group = master_] {
            const std::vector<ProcessStatus> processes = processesInGroup(group);
            return std::any_of(processes.begin(), processes.end(),
                               [](const ProcessStatus& process) { return process.state != 'Z'; });
        };
        for (int attempt = 0; attempt < 500 && anyRunning(); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        master_ = -1;
        reservePorts();
    }

    // While the server is down its ports are free, and the kernel gives a free port to any
    // socket that asks for one: another test's probe for a free port (whose server would then
    // answer this one's clients, with the same user and password), or the local end of any
    // connection; then this server could not listen there again. A socket bound to each port,
    // never listening, keeps them from both; it lets Dovecot in, since both allow the address
    // to be reused while neither listens (SO_REUSEADDR), and goes once the server listens.
    void reservePorts()
    {
        for (const std::uint16_t port : {port_, tlsPort_}) {
            if (port == 0)
                continue;
            // Never handed down to the server's processes, which would keep the port held.
            const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int on = 1;
            const sockaddr_in address = loopbackAddress(port);
            if (socket >= 0 && ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                reservations_.push_back(socket);
            else if (socket >= 0)
                ::close(socket); // taken already: start() says so
        }
    }

    void releasePorts()
    {
        for (const int socket : reservations_)
            ::close(socket);
        reservations_.clear();
    }

    // A server killed while one of its mail processes held a mailbox's lock file (the lock of
    // its UID list, taken to read new mail) leaves the file behind, and one just made does
    // not even name its process. Dovecot takes such a file for stale only once it is two
    // minutes old: until then every session that opens the mailbox waits on it. No process of
    // this server runs now, so no lock is held: the files go, as after a crash an
    // administrator clears them before starting the server again.
    void removeLeftLocks() const
    {
        std::error_code unreadable;
        std::filesystem::recursive_directory_iterator entry(folder_.file("home"), unreadable);
        for (; !unreadable && entry != std::filesystem::recursive_directory_iterator(); entry.increment(unreadable)) {
            std::error_code ignored; // a file that is gone already or cannot go: the wait shows it
            if (entry->path().extension() == ".lock" && entry->is_regular_file(ignored))
                std::filesystem::remove(entry->path(), ignored);
        }
    }

    void makeOwnedFolder(const std::string& path) const
    {
        std::filesystem::create_directories(path);
        if (::chown(path.c_str(), mailUid_, mailGid_) != 0)
            throw std::runtime_error("chown " + path);
    }

    // The name of the n-th message's file, as a delivery names it:
    // "<time>.M<microseconds>P<process>Q<delivery>.<host>,S=<size>,W=<size with CRLF>". Each
    // message is a second later than the one before, and Dovecot orders new files by that
    // time, so the UIDs follow the order of adding. The names differ all along, as real ones
    // do: Dovecot keeps them in a hash table of the name up to its ':', whose hash loses the
    // early characters of a long name, so names that differ in a few digits only, before a
    // common tail, share its buckets (10,000 of the form "<time>.M<n>P1.quellix" hash to some
    // 1,000 values, and Dovecot spent half of a cold fetch comparing them).
    static std::string maildirName(unsigned n, std::string_view raw)
    {
        std::size_t crlfSize = raw.size();
        for (std::size_t at = 0; at < raw.size(); ++at)
            crlfSize += raw[at] == '\n' && (at == 0 || raw[at - 1] != '\r');
        return std::to_string(1767225600 + n) + ".M" + std::to_string((n * 618033U + 4711U) % 1000000U) + "P" +
               std::to_string(2000 + (n * 7919U) % 30000U) + "Q" + std::to_string(n + 1) +
               ".mx,S=" + std::to_string(raw.size()) + ",W=" + std::to_string(crlfSize);
    }

    std::string mailboxFolder(const std::string& mailbox) const
    {
        makeOwnedFolder(folder_.file("home/" + options_.user));
        const std::string root = folder_.file("home/" + options_.user + "/Maildir");
        makeOwnedFolder(root);
        const std::string folder = mailboxPath(mailbox);
        makeOwnedFolder(folder);
        for (const char* part : {"/cur", "/new", "/tmp"})
            makeOwnedFolder(folder + part);
        return folder;
    }

    void makeCertificate() const
    {
        const CommandOutput made =
            commandOutput({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                           "-nodes", "-keyout", folder_.file("key.pem"), "-out", folder_.file("cert.pem"), "-days", "2",
                           "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
        if (made.exitCode != 0)
            throw std::runtime_error("openssl could not make a certificate: " + made.text);
    }

    // What this server says first, and no other: its folder is its own.
    std::string greeting() const
    {
        return "Quellix test server " + std::to_string(std::hash<std::string>{}(folder_.path()));
    }

    std::string configuration() const
    {
        const std::string base = folder_.path();
        std::string text;
        text += "base_dir = " + base + "run\n";
        text += "state_dir = " + base + "state\n";
        text += "log_path = " + base + "dovecot.log\n";
        text += "instance_name = quellix-test-" + std::to_string(port_) + "\n";
        text += "protocols = imap\n";
        text += "login_greeting = " + greeting() + "\n";
        text += "listen = 127.0.0.1\n";
        text += "default_login_user = dovenull\n";
        text += "default_internal_user = dovecot\n";
        text += "first_valid_uid = " + std::to_string(mailUid_) + "\n";
        text += "disable_plaintext_auth = no\n";
        // Never auth_debug or the like: Dovecot's debug log writes whole tokens.
        text += options_.oauth2UserinfoUrl.empty() ? "auth_mechanisms = plain login\n"
                                                   : "auth_mechanisms = xoauth2 oauthbearer\n";
        // Refused logins are answered at once, without Dovecot's growing pause against guessing
        // (the tests refuse several from the same address; a short-lived token would expire
        // while waiting).
        text += "auth_failure_delay = 0\n";
        text += "service anvil {\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n";
        text += "mail_location = maildir:~/Maildir\n";
        text += "rawlog_dir = " + base + "rawlog\n";
        // The longest command line every server has to take, rather than Dovecot's 64 kB: a
        // client that sends longer ones fails here as it would with other servers.
        text += "imap_max_line_length = 8k\n";
        if (options_.tls) {
            text += "ssl = yes\n";
            text += "ssl_cert = <" + base + "cert.pem\n";
            text += "ssl_key = <" + base + "key.pem\n";
        } else {
            text += "ssl = no\n";
        }
        if (options_.hideMove || options_.hideIdle) {
            text += "imap_capability = IMAP4rev1 LITERAL+ SASL-IR ID ENABLE NAMESPACE UNSELECT CHILDREN UIDPLUS "
                    "LIST-EXTENDED SPECIAL-USE";
            text += options_.hideMove ? "" : " MOVE";
            text += options_.hideIdle ? "" : " IDLE";
            text += "\n";
        }
        if (options_.oauth2UserinfoUrl.empty())
            text += "passdb {\n  driver = passwd-file\n  args = " + base + "passwd\n}\n";
        else
            text += "passdb {\n  driver = oauth2\n  mechanisms = xoauth2 oauthbearer\n  args = " + base +
                    "oauth2.conf\n}\n";
        text += "userdb {\n  driver = static\n  args = uid=" + std::to_string(mailUid_) +
                " gid=" + std::to_string(mailGid_) + " home=" + base + "home/%u\n}\n";
        text += "namespace inbox {\n  inbox = yes\n";
        if (!options_.flaggedTrash.empty())
            text += "  mailbox \"" + options_.flaggedTrash +
                    "\" {\n    special_use = \\Trash\n    auto = create\n  }\n";
        text += "}\n";
        text += "service imap-login {\n";
        text += "  inet_listener imap {\n    port = " + std::to_string(port_) + "\n  }\n";
        text += "  inet_listener imaps {\n    port = " + std::to_string(tlsPort_) + "\n";
        if (options_.tls)
            text += "    ssl = yes\n";
        text += "  }\n}\n";
        return text;
    }

    DovecotOptions options_;
    TempFolder folder_;
    uid_t mailUid_ = 0;
    gid_t mailGid_ = 0;
    std::uint16_t port_ = 0;
    std::uint16_t tlsPort_ = 0;
    pid_t master_ = -1;
    // The sockets that hold the ports while the server is down.
    std::vector<int> reservations_;
    unsigned nextMessage_ = 0;
};

} // namespace quellix::test
