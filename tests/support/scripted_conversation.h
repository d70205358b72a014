// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/scripted_imap_server.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::test {

// A whole IMAP conversation written down as data and played by a ScriptedImapServer on
// 127.0.0.1, one line a step:
//
//   S: <text>      a line the server sends (CRLF is added); the lines before a connection's
//                  first C: line are its greeting (else it greets as a plain server)
//   C: <pattern>   the line the client must send next, as it sent it (a literal in it stands
//                  where it was sent, after its "{N}" and CRLF): "<name>" matches any text
//                  and keeps it under that name, and S: lines that follow say "<name>" to
//                  repeat it, so "C: <tag> NOOP" / "S: <tag> OK" answers any tag
//   pause <N>ms    the server waits before what follows
//   close          the server drops the connection; the lines after it play on the next one
//
// Blank lines and leading blanks are ignored. The server itself answers LOGOUT, which is no
// part of a script. A command the script does not expect there is answered BAD and the
// connection dropped; when the conversation ends (with the object, after the server stopped)
// the test fails naming that command, or the first line the client never got to.
class ScriptedConversation {
public:
    explicit ScriptedConversation(std::string_view script, std::chrono::milliseconds idle = std::chrono::seconds(20))
        : steps_(parse(script))
    {
        server_ =
            std::make_unique<ScriptedImapServer>([this](const ScriptedCommand& command) { return answer(command); },
                                                 [this] { return greeting(); }, idle);
    }

    ~ScriptedConversation()
    {
        server_.reset();
        if (!failure_.empty())
            ADD_FAILURE() << failure_;
        else if (next_ < steps_.size())
            ADD_FAILURE() << "the conversation ended before script line " << steps_[next_].line << " (\""
                          << steps_[next_].text << "\")";
    }

    ScriptedConversation(const ScriptedConversation&) = delete;
    ScriptedConversation& operator=(const ScriptedConversation&) = delete;

    std::uint16_t port() const { return server_->port(); }

    // The text a C: line's "<name>" matched last; empty when none did yet.
    std::string captured(const std::string& name) const
    {
        const std::lock_guard lock(mutex_);
        const auto found = captures_.find(name);
        return found == captures_.end() ? std::string() : found->second;
    }

private:
    enum class Kind { Send, Expect, Pause, Close };

    struct Step {
        Kind kind;
        std::string text;
        std::chrono::milliseconds pause{0};
        std::size_t line = 0;
    };

    static std::vector<Step> parse(std::string_view script)
    {
        std::vector<Step> steps;
        std::size_t number = 0;
        for (std::size_t start = 0; start <= script.size();) {
            std::size_t end = script.find('\n', start);
            if (end == std::string_view::npos)
                end = script.size();
            std::string_view line = script.substr(start, end - start);
            start = end + 1;
            ++number;
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            if (line.empty())
                continue;
            const auto after = [&](std::string_view prefix) {
                std::string_view rest = line.substr(prefix.size());
                if (rest.starts_with(' '))
                    rest.remove_prefix(1);
                return std::string(rest);
            };
            if (line.starts_with("S:"))
                steps.push_back({Kind::Send, after("S:"), {}, number});
            else if (line.starts_with("C:"))
                steps.push_back({Kind::Expect, after("C:"), {}, number});
            else if (line == "close")
                steps.push_back({Kind::Close, "close", {}, number});
            else if (line.starts_with("pause ") && line.ends_with("ms"))
                steps.push_back({Kind::Pause, std::string(line),
                                 std::chrono::milliseconds(std::stoul(std::string(line.substr(6, line.size() - 8)))),
                                 number});
            else
                throw std::invalid_argument("script line " + std::to_string(number) +
                                            " is no step: " + std::string(line));
        }
        return steps;
    }

    // Whether `text` from `at` matches `pattern` from `from`, "<name>" holes matching one or more
    // characters each, the shortest first; fills `kept` with what the holes matched.
    static bool matches(const std::string& pattern, std::size_t from, const std::string& text, std::size_t at,
                        std::map<std::string, std::string>& kept)
    {
        if (from == pattern.size())
            return at == text.size();
        if (const std::size_t close = holeEnd(pattern, from); close != std::string::npos) {
            const std::string name = pattern.substr(from + 1, close - from - 1);
            for (std::size_t end = at + 1; end <= text.size(); ++end)
                if (matches(pattern, close + 1, text, end, kept)) {
                    kept[name] = text.substr(at, end - at);
                    return true;
                }
            return false;
        }
        return at < text.size() && pattern[from] == text[at] && matches(pattern, from + 1, text, at + 1, kept);
    }

    // Where the hole "<name>" that begins at `from` ends (its '>'), or npos when none begins there.
    static std::size_t holeEnd(const std::string& pattern, std::size_t from)
    {
        if (pattern[from] != '<')
            return std::string::npos;
        std::size_t at = from + 1;
        while (at < pattern.size() && (std::isalpha(static_cast<unsigned char>(pattern[at])) || pattern[at] == '_'))
            ++at;
        return at > from + 1 && at < pattern.size() && pattern[at] == '>' ? at : std::string::npos;
    }

    // `text` with each "<name>" kept so far put in (other angle brackets stay as they are).
    std::string filledIn(const std::string& text) const
    {
        std::string filled;
        for (std::size_t at = 0; at < text.size();) {
            if (const std::size_t close = holeEnd(text, at); close != std::string::npos) {
                if (const auto found = captures_.find(text.substr(at + 1, close - at - 1)); found != captures_.end()) {
                    filled += found->second;
                    at = close + 1;
                    continue;
                }
            }
            filled += text[at++];
        }
        return filled;
    }

    // The server's steps from next_ up to the client's next line or the end of the connection.
    ScriptedReply play()
    {
        std::vector<ScriptedReply> parts(1);
        while (next_ < steps_.size() && steps_[next_].kind != Kind::Expect) {
            const Step& step = steps_[next_++];
            if (step.kind == Kind::Send) {
                parts.back().bytes += filledIn(step.text) + "\r\n";
            } else if (step.kind == Kind::Pause) {
                parts.push_back({});
                parts.back().pause = step.pause;
            } else {
                parts.back().close = true;
                break;
            }
        }
        ScriptedReply reply = std::move(parts.front());
        reply.then.assign(std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
        return reply;
    }

    ScriptedReply greeting()
    {
        const std::lock_guard lock(mutex_);
        if (!failure_.empty())
            return {"* BYE the script already failed\r\n", true};
        if (next_ == steps_.size()) {
            failure_ = "a connection came after the script's end";
            return {"* BYE the script is over\r\n", true};
        }
        if (steps_[next_].kind == Kind::Expect)
            return ScriptedImapServer::standardGreeting();
        return play();
    }

    ScriptedReply answer(const ScriptedCommand& command)
    {
        const std::string line = command.text.empty() ? command.tag : command.tag + " " + command.text;
        const std::lock_guard lock(mutex_);
        if (!failure_.empty())
            return {command.tag + " BAD the script already failed\r\n", true};
        if (next_ == steps_.size()) {
            failure_ = "the client sent \"" + line + "\" after the script's end";
            return {command.tag + " BAD not scripted\r\n", true};
        }
        const Step& expected = steps_[next_];
        std::map<std::string, std::string> kept;
        if (!matches(expected.text, 0, line, 0, kept)) {
            failure_ = "the client sent \"" + line + "\" where script line " + std::to_string(expected.line) +
                       " expects \"" + expected.text + "\"";
            return {command.tag + " BAD not scripted\r\n", true};
        }
        for (auto& [name, text] : kept)
            captures_[name] = std::move(text);
        ++next_;
        return play();
    }

    const std::vector<Step> steps_;
    mutable std::mutex mutex_;
    // The next step to play, what the holes matched, and the first step that went wrong.
    std::size_t next_ = 0;
    std::map<std::string, std::string> captures_;
    std::string failure_;
    // Last, so that its thread stops before the script it plays goes.
    std::unique_ptr<ScriptedImapServer> server_;
};

} // namespace quellix::test
