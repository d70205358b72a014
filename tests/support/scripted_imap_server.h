// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/loopback_listener.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quellix::test {

// What the scripted server does with one command: waits `pause`, sends `bytes` (all at once,
// or one byte every `drip` when it is set), then `repeated` `times` times over (for answers far
// larger than the test should hold), then the replies `then` in turn (each with its own pause,
// for what a server says unasked a moment later), then goes on reading, or closes the
// connection.
struct ScriptedReply {
    std::string bytes;
    bool close = false;
    std::chrono::milliseconds drip{0};
    std::string repeated{};
    std::size_t times = 0;
    std::chrono::milliseconds pause{0};
    std::vector<ScriptedReply> then{};
};

// One command as the client sent it: the tag and the rest of the line (a literal the client
// sent is in it, where it stood).
struct ScriptedCommand {
    std::string tag;
    std::string text;
};

// An IMAP server of the test's own on 127.0.0.1, for answers no real server gives: the test
// scripts the reply to each command. Connections are served one after another on a thread of
// the server's own; a connection that sends nothing for `idle` is closed, and the thread ends
// with the object, so no server outlives its test.
//
// `answer` is asked for every command but LOGOUT; standardReply() answers those a session
// needs to open (CAPABILITY, LOGIN, SELECT, LIST, NOOP) and the UID SEARCH that lists a
// mailbox of `exists` messages, so a script handles only what it is about and passes the
// rest on.
class ScriptedImapServer {
public:
    using Answer = std::function<ScriptedReply(const ScriptedCommand& command)>;
    // What the server sends as each connection opens.
    using Greeting = std::function<ScriptedReply()>;

    static constexpr const char* kCapabilities = "IMAP4rev1 MOVE UIDPLUS IDLE LITERAL+";

    explicit ScriptedImapServer(Answer answer, std::chrono::milliseconds idle = std::chrono::seconds(20))
        : ScriptedImapServer(std::move(answer), standardGreeting, idle)
    {
    }

    ScriptedImapServer(Answer answer, Greeting greeting, std::chrono::milliseconds idle = std::chrono::seconds(20))
        : answer_(std::move(answer)), greeting_(std::move(greeting)), idle_(idle)
    {
        const LoopbackListener listener = listenOnLoopback("scripted IMAP server");
        listening_ = listener.socket;
        port_ = listener.port;
        thread_ = std::thread([this] { serve(); });
    }

    ~ScriptedImapServer()
    {
        stopping_ = true;
        ::shutdown(listening_, SHUT_RDWR);
        if (const int client = client_.load(); client >= 0)
            ::shutdown(client, SHUT_RDWR);
        thread_.join();
        ::close(listening_);
    }

    ScriptedImapServer(const ScriptedImapServer&) = delete;
    ScriptedImapServer& operator=(const ScriptedImapServer&) = delete;

    std::uint16_t port() const { return port_; }

    // Every command received so far, on every connection, in order.
    std::vector<ScriptedCommand> commands() const
    {
        const std::lock_guard lock(mutex_);
        return commands_;
    }

    // Whether any command received so far begins with `start` (after its tag).
    bool received(const std::string& start) const
    {
        for (const ScriptedCommand& command : commands())
            if (command.text.starts_with(start))
                return true;
        return false;
    }

    // The answer a plain server gives to the commands that open a session on a mailbox of
    // `exists` messages with the given UIDVALIDITY, their UIDs 1 to `exists`, and to a UID
    // SEARCH for all of them; BAD for anything else.
    static ScriptedReply standardReply(const ScriptedCommand& command, std::uint32_t exists = 0,
                                       std::uint32_t uidValidity = 7)
    {
        const std::string& tag = command.tag;
        const std::string verb = command.text.substr(0, command.text.find(' '));
        if (verb == "CAPABILITY")
            return {"* CAPABILITY " + std::string(kCapabilities) + "\r\n" + tag + " OK done\r\n"};
        if (verb == "LOGIN")
            return {tag + " OK [CAPABILITY " + kCapabilities + "] logged in\r\n"};
        if (verb == "SELECT" || verb == "EXAMINE")
            return {"* FLAGS (\\Answered \\Flagged \\Deleted \\Seen \\Draft)\r\n* " + std::to_string(exists) +
                    " EXISTS\r\n* 0 RECENT\r\n* OK [UIDVALIDITY " + std::to_string(uidValidity) +
                    "] ok\r\n* OK [UIDNEXT " + std::to_string(exists + 1) + "] ok\r\n" + tag +
                    " OK [READ-WRITE] selected\r\n"};
        if (verb == "LIST")
            return {"* LIST (\\HasNoChildren) \"/\" INBOX\r\n* LIST (\\HasNoChildren \\Trash) \"/\" Trash\r\n" + tag +
                    " OK listed\r\n"};
        if (verb == "NOOP")
            return {tag + " OK nothing\r\n"};
        if (command.text.starts_with("UID SEARCH")) {
            std::string found = "* SEARCH";
            for (std::uint32_t uid = 1; uid <= exists; ++uid)
                found += " " + std::to_string(uid);
            return {found + "\r\n" + tag + " OK searched\r\n"};
        }
        return {tag + " BAD not scripted\r\n"};
    }

    // The greeting of a plain server, telling its capabilities.
    static ScriptedReply standardGreeting()
    {
        return {std::string("* OK [CAPABILITY ") + kCapabilities + "] scripted server ready\r\n"};
    }

    // One message's answer to the session's header fetch, its header fields `header` sent as a
    // literal.
    static std::string fetchLine(std::uint32_t uid, const std::string& header)
    {
        return "* " + std::to_string(uid) + " FETCH (UID " + std::to_string(uid) +
               " BODY[HEADER.FIELDS (SUBJECT FROM)] {" + std::to_string(header.size()) + "}\r\n" + header + ")\r\n";
    }

private:
    void serve()
    {
        while (!stopping_) {
            const int client = ::accept(listening_, nullptr, nullptr);
            if (client < 0)
                return;
            client_ = client;
            converse(client);
            client_ = -1;
            ::close(client);
        }
    }

    // Sends the whole reply; false once the client is gone, the send could not finish, the
    // server is stopping, or one of the replies `then` closed the connection.
    bool send(int client, const ScriptedReply& reply)
    {
        for (auto waited = std::chrono::milliseconds(0); waited < reply.pause && !stopping_;) {
            const auto slice = std::min(reply.pause - waited, std::chrono::milliseconds(10));
            std::this_thread::sleep_for(slice);
            waited += slice;
        }
        if (!sendBytes(client, reply))
            return false;
        for (std::size_t n = 0; n < reply.times; ++n)
            if (!sendBytes(client, {reply.repeated, false, reply.drip}))
                return false;
        for (const ScriptedReply& next : reply.then)
            if (!send(client, next) || next.close)
                return false;
        return true;
    }

    // The reply's own bytes, dripped where it says so.
    bool sendBytes(int client, const ScriptedReply& reply)
    {
        const std::size_t step = reply.drip.count() > 0 ? 1 : reply.bytes.size();
        for (std::size_t sent = 0; sent < reply.bytes.size() && !stopping_;) {
            const ssize_t wrote = ::send(client, reply.bytes.data() + sent, std::min(step, reply.bytes.size() - sent),
                                         MSG_NOSIGNAL);
            if (wrote <= 0)
                return false;
            sent += static_cast<std::size_t>(wrote);
            if (reply.drip.count() > 0)
                std::this_thread::sleep_for(reply.drip);
        }
        return !stopping_;
    }

    void converse(int client)
    {
        if (const ScriptedReply greeting = greeting_(); !send(client, greeting) || greeting.close)
            return;
        std::string received;
        std::size_t literalLeft = 0;
        std::string line;
        char buffer[65536];
        pollfd waiting{client, POLLIN, 0};
        while (!stopping_ && ::poll(&waiting, 1, static_cast<int>(idle_.count())) == 1) {
            const ssize_t got = ::read(client, buffer, sizeof buffer);
            if (got <= 0)
                return;
            received.append(buffer, static_cast<std::size_t>(got));
            while (!received.empty()) {
                if (literalLeft > 0) {
                    const std::size_t take = std::min(literalLeft, received.size());
                    line.append(received, 0, take);
                    received.erase(0, take);
                    literalLeft -= take;
                    continue;
                }
                const std::size_t end = received.find("\r\n");
                if (end == std::string::npos)
                    break;
                line.append(received, 0, end);
                received.erase(0, end + 2);
                // A literal inside the command: "{N}" (the client waits for "+") or "{N+}".
                if (line.ends_with('}')) {
                    const std::size_t open = line.rfind('{');
                    if (open != std::string::npos) {
                        std::string count = line.substr(open + 1, line.size() - open - 2);
                        const bool nonSynchronizing = count.ends_with('+');
                        if (nonSynchronizing)
                            count.pop_back();
                        literalLeft = std::stoul(count);
                        line += "\r\n";
                        if (!nonSynchronizing && !send(client, {"+ go on\r\n"}))
                            return;
                        continue;
                    }
                }
                ScriptedCommand command{line.substr(0, line.find(' ')), {}};
                if (const std::size_t space = line.find(' '); space != std::string::npos)
                    command.text = line.substr(space + 1);
                line.clear();
                {
                    const std::lock_guard lock(mutex_);
                    commands_.push_back(command);
                }
                if (command.text == "LOGOUT") {
                    send(client, {"* BYE bye\r\n" + command.tag + " OK logged out\r\n"});
                    return;
                }
                const ScriptedReply reply = answer_(command);
                if (!send(client, reply) || reply.close)
                    return;
            }
        }
    }

    Answer answer_;
    Greeting greeting_;
    std::chrono::milliseconds idle_;
    int listening_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    // The connection being served, for the destructor to cut.
    std::atomic<int> client_{-1};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<ScriptedCommand> commands_;
};

} // namespace quellix::test
