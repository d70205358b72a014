// SPDX-License-Identifier: GPL-3.0-or-later
// The commands a move to the Trash sends, as the scripted server receives them: how many, how
// long their lines, and which messages each names.
#include "imap/imap_session.h"
#include "imap/uid_sets.h"

#include "support/imap_uid_set_text.h"
#include "support/scripted_imap_server.h"
#include "support/scripted_session_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quellix::imap {
namespace {

using test::ScriptedCommand;
using test::ScriptedImapServer;
using test::ScriptedReply;
using test::uidsNamedBy;

constexpr std::uint32_t kMailbox = 4000;

// The set a command names right after `verb` ("UID MOVE 2,4:6 Trash": "2,4:6").
std::string setAfter(const std::string& text, const std::string& verb)
{
    const std::string rest = text.substr(verb.size());
    return rest.substr(0, rest.find(' '));
}

// A mailbox of kMailbox messages, each with a header of its own, on a server with or without
// MOVE that takes every move, copy, flag and expunge. The message `edited` (none when 0) has
// another subject from its second reading on.
ScriptedImapServer::Answer mailboxServer(bool withMove, std::uint32_t edited = 0)
{
    auto readings = std::make_shared<std::size_t>(0);
    return [withMove, edited, readings](const ScriptedCommand& command) -> ScriptedReply {
        const std::string ok = command.tag + " OK done\r\n";
        if (command.text == "CAPABILITY" && !withMove)
            return {"* CAPABILITY IMAP4rev1 UIDPLUS IDLE LITERAL+\r\n" + ok};
        if (command.text.starts_with("UID FETCH ")) {
            std::string answer;
            for (const std::uint32_t uid : uidsNamedBy(setAfter(command.text, "UID FETCH "))) {
                const bool changed = uid == edited && (*readings)++ > 0;
                answer += ScriptedImapServer::fetchLine(uid, "Subject: message " + std::to_string(uid) +
                                                                 (changed ? " (edited)" : "") +
                                                                 "\r\nFrom: <sender@example.org>\r\n\r\n");
            }
            return {answer + ok};
        }
        for (const char* verb : {"UID MOVE ", "UID COPY ", "UID STORE ", "UID EXPUNGE "})
            if (command.text.starts_with(verb))
                return {ok};
        return ScriptedImapServer::standardReply(command, kMailbox);
    };
}

SessionOptions optionsFor(const ScriptedImapServer& server)
{
    return test::scriptedSessionOptions(server.port(), std::chrono::seconds(20));
}

TEST(TrashMoveCommands, JudgedMessagesMoveInTheFewestLinesThatNameThemAndNoOther)
{
    std::vector<std::uint32_t> everyOther;
    // Every other message, and runs among lone ones: a range that took in one message not
    // judged would show.
    std::vector<std::uint32_t> runsAndGaps;
    for (std::uint32_t uid = 1; uid <= kMailbox; ++uid) {
        if (uid % 2 == 0)
            everyOther.push_back(uid);
        if (uid % 2 == 0 || uid % 7 == 0 || (uid > 3000 && uid % 10 != 3))
            runsAndGaps.push_back(uid);
    }
    struct Case {
        const char* what;
        bool withMove;
        std::vector<std::uint32_t> judged;
        // How many commands of each kind the move takes; 0: as few as the lines allow, not
        // counted here.
        std::size_t commands;
    };
    const Case cases[] = {
        // 2,000 lone UIDs are 9,447 bytes as one set: two lines hold them, and one cannot.
        {"MOVE, 2,000 scattered", true, everyOther, 2},
        {"COPY, STORE and EXPUNGE, 2,000 scattered", false, everyOther, 2},
        {"MOVE, runs and gaps", true, runsAndGaps, 0},
        {"COPY, STORE and EXPUNGE, runs and gaps", false, runsAndGaps, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedImapServer server(mailboxServer(c.withMove));
        std::vector<FetchedHeader> judged;
        {
            ImapSession session(optionsFor(server));
            for (const FetchedHeader& header : session.fetchHeaders(0))
                if (std::binary_search(c.judged.begin(), c.judged.end(), header.uid))
                    judged.push_back(header);
            ASSERT_EQ(judged.size(), c.judged.size());
            const TrashMove moved = session.moveToTrash(judged);
            EXPECT_EQ(moved.usedMove, c.withMove);
            EXPECT_EQ(moved.moved, c.judged);
            EXPECT_TRUE(moved.kept.empty()) << moved.whyKept;
        }

        // Each kind of command's sets, in the order sent.
        std::vector<std::string> moves;
        std::vector<std::string> copies;
        std::vector<std::string> stores;
        std::vector<std::string> expunges;
        for (const ScriptedCommand& command : server.commands()) {
            EXPECT_LE(command.tag.size() + 1 + command.text.size() + 2, kCommandLineBytes)
                << command.text.substr(0, 40);
            for (const auto& [verb, sets] : {std::pair{"UID MOVE ", &moves}, std::pair{"UID COPY ", &copies},
                                             std::pair{"UID STORE ", &stores}, std::pair{"UID EXPUNGE ", &expunges}})
                if (command.text.starts_with(verb))
                    sets->push_back(setAfter(command.text, verb));
        }
        const std::vector<std::string>& carried = c.withMove ? moves : copies;
        if (c.withMove) {
            EXPECT_TRUE(copies.empty() && stores.empty() && expunges.empty());
        } else {
            EXPECT_TRUE(moves.empty());
            // Flagged and expunged are exactly the messages copied, set by set.
            EXPECT_EQ(stores, copies);
            EXPECT_EQ(expunges, copies);
        }
        if (c.commands != 0) {
            EXPECT_EQ(carried.size(), c.commands);
        }
        std::vector<std::uint32_t> named;
        for (const std::string& set : carried) {
            const std::vector<std::uint32_t> uids = uidsNamedBy(set);
            named.insert(named.end(), uids.begin(), uids.end());
        }
        // Every judged message once, and no other.
        std::sort(named.begin(), named.end());
        EXPECT_EQ(named, c.judged);
    }
}

// The messages are read again in batches of 1,000 and moved once a line is full or all were
// read: a batch found changed stays, and the batches read before it still move.
TEST(TrashMoveCommands, ABatchFoundChangedStaysAndTheBatchesBeforeItStillMove)
{
    std::vector<std::uint32_t> judgedUids;
    for (std::uint32_t uid = 2; uid <= kMailbox; uid += 2)
        judgedUids.push_back(uid);
    // In the second batch of 1,000 (2,002 to 4,000).
    ScriptedImapServer server(mailboxServer(true, 3000));
    {
        ImapSession session(optionsFor(server));
        std::vector<FetchedHeader> judged;
        for (const FetchedHeader& header : session.fetchHeaders(0))
            if (header.uid % 2 == 0)
                judged.push_back(header);
        const TrashMove moved = session.moveToTrash(judged);
        const std::vector<std::uint32_t> first(judgedUids.begin(), judgedUids.begin() + 1000);
        const std::vector<std::uint32_t> second(judgedUids.begin() + 1000, judgedUids.end());
        EXPECT_EQ(moved.moved, first);
        EXPECT_EQ(moved.kept, second);
        EXPECT_NE(moved.whyKept.find("1000 judged spam messages"), std::string::npos) << moved.whyKept;
    }
    std::vector<std::uint32_t> named;
    for (const ScriptedCommand& command : server.commands())
        if (command.text.starts_with("UID MOVE ")) {
            const std::vector<std::uint32_t> uids = uidsNamedBy(setAfter(command.text, "UID MOVE "));
            named.insert(named.end(), uids.begin(), uids.end());
        }
    EXPECT_EQ(named, std::vector<std::uint32_t>(judgedUids.begin(), judgedUids.begin() + 1000));
}

} // namespace
} // namespace quellix::imap
