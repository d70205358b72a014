// SPDX-License-Identifier: GPL-3.0-or-later
// What the session's stream holds a server to, against the scripted server's hostile answers:
// the end of the connection anywhere, answers that drip, and answers past the bounds; and the
// end of the connection anywhere in a real Dovecot's answer, through a relay that cuts it.
#include "imap/answer_bounds.h"
#include "imap/imap_session.h"

#include "support/bounded_call.h"
#include "support/cutting_relay.h"
#include "support/dovecot_server.h"
#include "support/scripted_imap_server.h"
#include "support/scripted_session_options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quellix::imap {
namespace {

using test::boundedCall;
using test::ScriptedCommand;
using test::ScriptedImapServer;
using test::ScriptedReply;
constexpr auto fetchLine = &ScriptedImapServer::fetchLine;
using Clock = std::chrono::steady_clock;

SessionOptions optionsFor(const ScriptedImapServer& server, std::chrono::milliseconds timeout)
{
    return test::scriptedSessionOptions(server.port(), timeout);
}

// A server that answers UID FETCH with `fetchAnswer(tag)` and every other command as a
// plain server does, for a mailbox of one message.
ScriptedImapServer::Answer answeringFetchWith(std::function<ScriptedReply(const std::string& tag)> fetchAnswer)
{
    return [fetchAnswer = std::move(fetchAnswer)](const ScriptedCommand& command) {
        if (command.text.starts_with("UID FETCH"))
            return fetchAnswer(command.tag);
        return ScriptedImapServer::standardReply(command, 1);
    };
}

// How fetchHeaders(0) failed; a fetch that succeeds fails the test.
ImapError fetchFailure(ImapSession& session)
{
    try {
        session.fetchHeaders(0);
    } catch (const ImapError& error) {
        return error;
    }
    ADD_FAILURE() << "the fetch succeeded";
    return ImapError(ImapFailure::Protocol, "no failure");
}

TEST(ImapStream, ConnectionCutAnywhereInAFetchAnswerIsLostAtOnce)
{
    // libetpan's literal reader takes the end of the stream for progress and spins at 100 %
    // CPU for ever, its timeout never firing, when the cut falls inside a literal.
    const std::string header = "Subject: a title long enough to be cut in several places\r\n"
                               "From: Sender <sender@example.org>\r\n\r\n";
    const std::string answer = fetchLine(1, header);
    const std::size_t literalStart = answer.find("}\r\n") + 3;
    const std::size_t cuts[] = {
        answer.find("{") + 1,             // in the literal's announcement
        literalStart - 1,                 // between CR and LF before the literal
        literalStart,                     // before the literal's first byte
        literalStart + 1,                 // inside the literal
        literalStart + header.size() / 2, //
        literalStart + header.size() - 1, // before its last byte
        literalStart + header.size(),     // right after it
        answer.size() - 1,                // before the answer's last LF
    };
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        ScriptedImapServer server(answeringFetchWith([&](const std::string&) {
            return ScriptedReply{answer.substr(0, cut), true};
        }));
        ImapSession session(optionsFor(server, std::chrono::seconds(30)));
        ImapError error(ImapFailure::Protocol, "");
        const auto took = boundedCall(std::chrono::seconds(60), [&] { error = fetchFailure(session); });
        EXPECT_EQ(error.failure(), ImapFailure::Lost) << error.what();
        EXPECT_NE(std::string(error.what()).find("closed the connection"), std::string::npos) << error.what();
        // At once, not after the 30 s of the timeout.
        EXPECT_LT(took, std::chrono::seconds(10));
    }
}

TEST(ImapStream, ConnectionCutAnywhereInDovecotsFetchAnswerIsLostAtOnceWithNothingMoved)
{
    if (const std::string why = test::DovecotServer::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    test::DovecotServer server;
    // Subjects long enough for each literal to be cut in several places.
    for (const char* subject : {"Cheap pills", "Lunch on Friday", "Free pills"})
        server.addMessage("INBOX", "From: Sender <sender@example.org>\r\nSubject: " + std::string(subject) + ", " +
                                       std::string(120, 'x') + "\r\nMessage-ID: <" + subject +
                                       "@example.org>\r\n\r\nHello.\r\n");
    const std::vector<std::string> mailbox = server.messages("INBOX");
    const auto optionsThrough = [&](const test::CuttingRelay& relay) {
        SessionOptions options;
        options.address = {Security::Plain, "tester", "127.0.0.1", relay.port(), "INBOX"};
        options.password = "secret";
        options.timeout = std::chrono::seconds(30);
        return options;
    };

    // The whole answer first, uncut, to choose the cuts in.
    std::string answer;
    {
        const test::CuttingRelay relay(server.port(), "UID FETCH", test::CuttingRelay::kNever);
        ImapSession session(optionsThrough(relay));
        ASSERT_EQ(session.fetchHeaders(0).size(), 3u);
        answer = relay.answer();
    }
    const std::size_t literalStart = answer.find("}\r\n") + 3;
    const std::size_t taggedLine = answer.rfind("\r\n", answer.size() - 3) + 2;
    ASSERT_NE(answer.find('{'), std::string::npos) << answer;
    ASSERT_NE(answer.find(" OK ", taggedLine), std::string::npos) << answer;
    // Dovecot's text after the tagged OK tells how long the command took: its length changes
    // from one answer to the next, so no cut falls beyond the OK.
    const std::size_t afterOk = answer.find(" OK ", taggedLine) + 4;
    std::vector<std::size_t> cuts = {
        literalStart,      // right after the first {N} CR LF
        literalStart + 40, // inside the first literal
        afterOk / 2,       // mid-answer
        taggedLine,        // just before the tagged OK
        afterOk,           // inside the tagged OK's text
    };
    std::mt19937 draw(20261216);
    std::uniform_int_distribution<std::size_t> anywhere(1, afterOk);
    for (int n = 0; n < 5; ++n)
        cuts.push_back(anywhere(draw));

    for (const std::size_t cut : cuts) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(answer.size()) + " bytes");
        const test::CuttingRelay relay(server.port(), "UID FETCH", cut);
        ImapSession session(optionsThrough(relay));
        ImapError error(ImapFailure::Protocol, "");
        const auto took = boundedCall(std::chrono::seconds(60), [&] { error = fetchFailure(session); });
        EXPECT_EQ(error.failure(), ImapFailure::Lost) << error.what();
        EXPECT_EQ(relay.cuts(), 1);
        // At the end of the stream, not after the 30 s of the timeout.
        EXPECT_LT(took, std::chrono::seconds(10));
    }
    EXPECT_EQ(server.messages("INBOX"), mailbox);
    EXPECT_TRUE(server.messages("Trash").empty());
}

TEST(ImapStream, AnswerThatDripsFailsAtTheCommandsTimeoutOrThePassDeadline)
{
    // One byte at a time keeps every single read within any timeout; the whole command is
    // what the timeout bounds, and the whole pass what the deadline bounds.
    struct Case {
        const char* what;
        std::chrono::seconds timeout;
        std::optional<std::chrono::seconds> deadline;
        std::chrono::milliseconds drip;
        const char* named;
        std::chrono::seconds expected; // when the fetch fails, give or take the rounding
    };
    const Case cases[] = {
        {"a byte a second, timeout 3 s", std::chrono::seconds(3), std::nullopt, std::chrono::seconds(1),
         "no complete answer within 3 s", std::chrono::seconds(3)},
        {"a byte every 200 ms, timeout 30 s, deadline in 2 s", std::chrono::seconds(30), std::chrono::seconds(2),
         std::chrono::milliseconds(200), "whole pass", std::chrono::seconds(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedImapServer server(answeringFetchWith([&](const std::string& tag) {
            return ScriptedReply{fetchLine(1, "Subject: slow\r\n\r\n") + tag + " OK done\r\n", false, c.drip};
        }));
        ImapSession session(optionsFor(server, c.timeout));
        if (c.deadline)
            session.setDeadline(Clock::now() + *c.deadline);
        ImapError error(ImapFailure::Protocol, "");
        const auto took = boundedCall(std::chrono::seconds(60), [&] { error = fetchFailure(session); });
        EXPECT_EQ(error.failure(), ImapFailure::Lost) << error.what();
        EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        EXPECT_GE(took, c.expected - std::chrono::seconds(1));
        EXPECT_LT(took, c.expected + std::chrono::seconds(2));
        // Once lost, no command goes out at all.
        ImapError after(ImapFailure::Protocol, "");
        const auto tookAfter = boundedCall(std::chrono::seconds(60), [&] { after = fetchFailure(session); });
        EXPECT_EQ(after.failure(), ImapFailure::Lost) << after.what();
        EXPECT_LT(tookAfter, std::chrono::seconds(1));
    }
}

TEST(ImapStream, AnswersPastTheBoundsAreRefusedAsALostConnection)
{
    struct Case {
        const char* what;
        std::function<std::string(const std::string& tag)> answer;
        const char* named; // the bound, in the message
    };
    const std::string oneHeader = "Subject: x\r\n\r\n";
    const Case cases[] = {
        {"an endless line", [](const std::string&) { return "* OK " + std::string(kMaxAnswerLineBytes, 'a'); },
         "a line longer than 16 MiB"},
        {"a literal of 4 GiB announced",
         [](const std::string&) {
             return std::string("* 1 FETCH (UID 1 BODY[HEADER.FIELDS (SUBJECT FROM)] {4294967295}\r\n");
         },
         "literal of 4294967295 bytes, more than the 1 MiB"},
        {"a literal one byte over its bound",
         [](const std::string& tag) {
             return fetchLine(1, std::string(kMaxLiteralBytes + 1, 'h')) + tag + " OK done\r\n";
         },
         "literal of 1048577 bytes"},
        {"a non-synchronizing literal over its bound",
         [](const std::string&) {
             return std::string("* 1 FETCH (UID 1 BODY[HEADER.FIELDS (SUBJECT FROM)] {2000000+}\r\n");
         },
         "literal of 2000000 bytes"},
        {"more than 32 MiB of answers, each within the bounds",
         [](const std::string& tag) {
             std::string answer;
             const std::string header(kMaxLiteralBytes, 'h');
             for (std::uint32_t uid = 1; answer.size() <= kMaxCommandAnswerBytes; ++uid)
                 answer += fetchLine(uid, header);
             return answer + tag + " OK done\r\n";
         },
         "passed 32 MiB"},
        {"one untagged answer more than the bound",
         [&](const std::string& tag) {
             std::string answer;
             for (std::uint32_t uid = 1; uid <= kMaxUntaggedAnswers + 1; ++uid)
                 answer += fetchLine(uid, oneHeader);
             return answer + tag + " OK done\r\n";
         },
         "more than 20,000 untagged answers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedImapServer server(answeringFetchWith([&](const std::string& tag) {
            return ScriptedReply{c.answer(tag)};
        }));
        ImapSession session(optionsFor(server, std::chrono::seconds(30)));
        ImapError error(ImapFailure::Protocol, "");
        boundedCall(std::chrono::seconds(120), [&] { error = fetchFailure(session); });
        EXPECT_EQ(error.failure(), ImapFailure::Lost) << error.what();
        EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("127.0.0.1:" + std::to_string(server.port())), std::string::npos)
            << error.what();
    }
}

TEST(ImapStream, AnswersAtTheBoundsAreRead)
{
    struct Case {
        const char* what;
        std::uint32_t messages;
        std::size_t headerBytes;
    };
    const Case cases[] = {
        {"a header of exactly 1 MiB", 1, kMaxLiteralBytes},
        {"20,000 messages in one answer", static_cast<std::uint32_t>(kMaxUntaggedAnswers), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedImapServer server([&](const ScriptedCommand& command) {
            if (!command.text.starts_with("UID FETCH"))
                return ScriptedImapServer::standardReply(command, c.messages);
            std::string answer;
            for (std::uint32_t uid = 1; uid <= c.messages; ++uid) {
                std::string header = "Subject: m" + std::to_string(uid) + "\r\n";
                header += std::string(c.headerBytes > header.size() + 2 ? c.headerBytes - header.size() - 2 : 0, 'x');
                answer += fetchLine(uid, header + "\r\n");
            }
            return ScriptedReply{answer + command.tag + " OK done\r\n"};
        });
        ImapSession session(optionsFor(server, std::chrono::seconds(30)));
        const std::vector<FetchedHeader> headers = session.fetchHeaders(0);
        ASSERT_EQ(headers.size(), c.messages);
        EXPECT_EQ(headers.back().uid, 1u);
        EXPECT_EQ(headers.back().subject.substr(0, 2), "m1");
    }
}

} // namespace
} // namespace quellix::imap
