// SPDX-License-Identifier: GPL-3.0-or-later
// quellix-rules imap-check --delete against a scripted server on 127.0.0.1 that answers as a
// sound server would not, or tells of a mailbox that changed between the read and the move:
// nothing but the spam judged may ever be moved.
#include "rules/rule_file.h"
#include "support/scoped_environment.h"
#include "support/scripted_imap_server.h"
#include "support/temp_folder.h"
#include "tool/rules_tool_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quellix::tool {
namespace {

using test::ScriptedCommand;
using test::ScriptedImapServer;
using test::ScriptedReply;
using ::testing::HasSubstr;
using ::testing::Not;

struct Message {
    std::uint32_t uid;
    std::string subject;
    std::string from;
};

// One untagged FETCH answer carrying the message's header fields, as a server sends it.
std::string fetchAnswer(std::uint32_t sequence, const Message& message)
{
    const std::string fields = "Subject: " + message.subject + "\r\nFrom: " + message.from + "\r\nMessage-ID: <" +
                               std::to_string(message.uid) + "." + std::to_string(message.subject.size()) +
                               "@example.org>\r\n\r\n";
    return "* " + std::to_string(sequence) + " FETCH (UID " + std::to_string(message.uid) + " RFC822.SIZE " +
           std::to_string(400 + message.subject.size()) + " BODY[HEADER.FIELDS (SUBJECT FROM MESSAGE-ID)] {" +
           std::to_string(fields.size()) + "}\r\n" + fields + ")\r\n";
}

const Message kFriend{1, "Lunch", "Ann Lee <ann@example.org>"};
const Message kSpam2{2, "Cheap pills", "Eve <eve@example.org>"};
const Message kSpam3{3, "Cheap watches", "Eve <eve@example.org>"};

// What the server does in one case: the messages it shows (and finds by SEARCH), those it
// answers the first FETCH with and those it answers later ones with (each as far as the FETCH
// asks for it), what it adds to the first FETCH's answer unasked, and what untagged answer of
// its own it adds to the first answer after that FETCH.
struct Script {
    const char* what;
    std::vector<Message> shown;
    std::vector<Message> firstFetch;
    std::string firstFetchExtra;
    std::vector<Message> laterFetches;
    std::string afterFetch;
    std::string listAnswer;
    // What the tool must print on standard output, and exit with.
    std::string out;
    int status;
    // The UIDs a move may name ("" when none may be moved), and what standard error says.
    std::string moved;
    std::string told;
};

std::string searchAnswer(const std::vector<Message>& shown)
{
    std::string text = "* SEARCH";
    for (const Message& message : shown)
        text += " " + std::to_string(message.uid);
    return text + "\r\n";
}

// Whether `uid` is in the set of a command ("UID FETCH 2,4:6 (...)"; "*" is any UID).
bool inSet(const std::string& command, std::uint32_t uid)
{
    const std::size_t start = command.find(' ', command.find(' ') + 1) + 1;
    std::string set = command.substr(start, command.find(' ', start) - start);
    for (std::size_t at = 0; at <= set.size();) {
        std::size_t end = set.find(',', at);
        if (end == std::string::npos)
            end = set.size();
        const std::string range = set.substr(at, end - at);
        const std::size_t colon = range.find(':');
        const std::string low = range.substr(0, colon);
        const std::string high = colon == std::string::npos ? low : range.substr(colon + 1);
        if (uid >= std::stoul(low) && (high == "*" || uid <= std::stoul(high)))
            return true;
        at = end + 1;
    }
    return false;
}

std::string fetchAnswers(const std::vector<Message>& messages, const std::string& command)
{
    std::string text;
    for (std::size_t n = 0; n < messages.size(); ++n)
        if (inSet(command, messages[n].uid))
            text += fetchAnswer(static_cast<std::uint32_t>(n + 1), messages[n]);
    return text;
}

class ImapCheckConfusedServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeRuleFile({{"cheap", false}}, rules.file("spam_list.dat"));
        writeRuleFile({{"newsletter", false}}, rules.file("not_spam_list.dat"));
        writeRuleFile({{"Ann Lee", true}}, rules.file("friends.dat"));
    }

    test::TempFolder rules;
    test::ScopedEnvironment passwordVariable{"QUELLIX_IMAP_PASSWORD", "secret"};
    test::ScopedEnvironment fingerprintVariable{"QUELLIX_IMAP_FINGERPRINT", nullptr};
};

TEST_F(ImapCheckConfusedServerTest, OnlySpamTheServerStillShowsAsJudgedIsMoved)
{
    const std::string standardOut =
        "3\tspam\tEve\tcheap watches\t Rule: spam_list=cheap partial match\teve@example.org\n"
        "2\tspam\tEve\tcheap pills\t Rule: spam_list=cheap partial match\teve@example.org\n"
        "1\tnot-spam\tAnn Lee\tlunch\t Rule: Friends_list=Ann Lee perfect match\tann@example.org\n";
    const std::vector<Message> mailbox = {kFriend, kSpam2, kSpam3};
    // The mailbox another client deleted and made again: other messages under the same UIDs.
    const std::vector<Message> remade = {{1, "Minutes", "Boss <boss@example.org>"},
                                         {2, "Contract", "Boss <boss@example.org>"},
                                         {3, "Salary", "Boss <boss@example.org>"}};
    const std::string inboxIsTrash = "* LIST (\\HasNoChildren \\Trash) \"/\" INBOX\r\n";
    const Message nul{1, std::string("Cheap\0 newsletter", 17), "Shop <shop@example.org>"};
    const Script scripts[] = {
        {"the mailbox remade after the read: an untagged NO, then other messages under the UIDs",
         mailbox,
         mailbox,
         {},
         remade,
         "* NO Mailbox was deleted\r\n",
         {},
         standardOut,
         2,
         "",
         "told of a change of the mailbox \"INBOX\""},
        {"the same messages, but another UIDVALIDITY after the read",
         mailbox,
         mailbox,
         {},
         mailbox,
         "* OK [UIDVALIDITY 99] a new mailbox\r\n",
         {},
         standardOut,
         2,
         "",
         "UIDVALIDITY is now 99"},
        {"other messages under the UIDs, untold",
         mailbox,
         mailbox,
         {},
         remade,
         {},
         {},
         standardOut,
         2,
         "",
         "no longer shows them as they were read"},
        {"a UID answered twice, first as a friend's, then as spam",
         mailbox,
         mailbox,
         fetchAnswer(1, {1, "Cheap", "Eve <eve@example.org>"}),
         mailbox,
         {},
         {},
         standardOut,
         0,
         "2:3",
         "answered twice, with other headers, for 1 message"},
        {"a UID answered twice, first as spam",
         mailbox,
         mailbox,
         fetchAnswer(2, {2, "Hello", "Ann Lee <ann@example.org>"}),
         mailbox,
         {},
         {},
         standardOut,
         2,
         "3",
         "answered twice for them"},
        {"spam under a UID not asked for",
         {kFriend, kSpam2},
         {kFriend, kSpam2},
         fetchAnswer(3, kSpam3),
         {kFriend, kSpam2},
         {},
         {},
         "2\tspam\tEve\tcheap pills\t Rule: spam_list=cheap partial match\teve@example.org\n"
         "1\tnot-spam\tAnn Lee\tlunch\t Rule: Friends_list=Ann Lee perfect match\tann@example.org\n",
         0,
         "2",
         "1 message not asked for"},
        {"a NUL in a subject",
         {nul},
         {nul},
         {},
         {nul},
         {},
         {},
         // The whole title is judged, and printed with its NUL escaped.
         "1\tnot-spam\tShop\tcheap\\x00 newsletter\t Rule: not_spam_list=newsletter partial match\tshop@example.org\n",
         0,
         "",
         "no spam to move"},
        {"INBOX flagged as the Trash",
         mailbox,
         mailbox,
         {},
         mailbox,
         {},
         inboxIsTrash,
         "",
         2,
         "",
         "is the Trash of tester"},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.what);
        bool fetched = false;
        bool toldAfterFetch = false;
        ScriptedImapServer server([&](const ScriptedCommand& command) -> ScriptedReply {
            std::string extra;
            if (fetched && !toldAfterFetch) {
                extra = script.afterFetch;
                toldAfterFetch = true;
            }
            const std::string& text = command.text;
            const std::string done = command.tag + " OK done\r\n";
            if (text.starts_with("UID SEARCH"))
                return {extra + searchAnswer(script.shown) + done};
            if (text.starts_with("UID FETCH")) {
                const std::string answers = fetched ? fetchAnswers(script.laterFetches, text)
                                                    : fetchAnswers(script.firstFetch, text) + script.firstFetchExtra;
                fetched = true;
                return {extra + answers + done};
            }
            if (text.starts_with("UID MOVE"))
                return {extra + "* 2 EXPUNGE\r\n" + done};
            if (text.starts_with("LIST") && !script.listAnswer.empty())
                return {extra + script.listAnswer + done};
            ScriptedReply reply = ScriptedImapServer::standardReply(command,
                                                                    static_cast<std::uint32_t>(script.shown.size()));
            reply.bytes = extra + reply.bytes;
            return reply;
        });
        const ToolRun run = runTool({"imap-check", "--delete", rules.path(),
                                     "imap://tester@127.0.0.1:" + std::to_string(server.port()) + "/INBOX"});
        EXPECT_EQ(run.status, script.status) << run.err;
        EXPECT_EQ(run.out, script.out);
        EXPECT_THAT(run.err, HasSubstr(script.told));
        std::vector<std::string> moves;
        for (const ScriptedCommand& command : server.commands())
            if (command.text.starts_with("UID MOVE") || command.text.starts_with("UID COPY"))
                moves.push_back(command.text);
        if (script.moved.empty()) {
            EXPECT_TRUE(moves.empty()) << moves.front();
        } else {
            ASSERT_EQ(moves.size(), 1u);
            EXPECT_EQ(moves[0], "UID MOVE " + script.moved + " Trash");
        }
        EXPECT_THAT(run.err, Not(HasSubstr("secret")));
    }
}

} // namespace
} // namespace quellix::tool
