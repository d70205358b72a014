// SPDX-License-Identifier: GPL-3.0-or-later
// The commands a session sends and how it takes the answers, against whole conversations the
// scripted server plays line by line: a command the script does not hold fails the test, so
// each script is also the list of everything the session may send.
#include "imap/imap_session.h"

#include "support/scripted_conversation.h"
#include "support/scripted_session_options.h"
#include "support/session_failure.h"
#include "support/tls_front.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quellix::imap {
namespace {

using test::ScriptedConversation;

constexpr const char* kFetchItems = "(UID RFC822.SIZE BODY.PEEK[HEADER.FIELDS (SUBJECT FROM MESSAGE-ID)]<0.8192>)";

SessionOptions optionsFor(const ScriptedConversation& server)
{
    return test::scriptedSessionOptions(server.port());
}

std::string serverName(const ScriptedConversation& server)
{
    return "127.0.0.1:" + std::to_string(server.port());
}

// The lines that open a session on the mailbox `selected` (as sent) with `exists` messages
// (UIDs 1 up), on a server with `capabilities` whose LIST answer is `mailboxes`.
std::string opening(std::uint32_t exists, const std::string& capabilities = "IMAP4rev1 MOVE UIDPLUS IDLE LITERAL+",
                    const std::string& mailboxes = "S: * LIST (\\HasNoChildren) \"/\" INBOX\n"
                                                   "S: * LIST (\\HasNoChildren \\Trash) \"/\" Trash\n",
                    const std::string& selected = "INBOX")
{
    const std::string count = std::to_string(exists);
    return "S: * OK [CAPABILITY " + capabilities +
           "] ready\n"
           "C: <tag> LOGIN tester secret\n"
           "S: <tag> OK logged in\n"
           "C: <tag> CAPABILITY\n"
           "S: * CAPABILITY " +
           capabilities +
           "\n"
           "S: <tag> OK done\n"
           "C: <tag> LIST \"\" \"*\"\n" +
           mailboxes +
           "S: <tag> OK listed\n"
           "C: <tag> SELECT " +
           selected +
           "\n"
           "S: * " +
           count +
           " EXISTS\n"
           "S: * OK [UIDVALIDITY 7] ok\n"
           "S: * OK [UIDNEXT " +
           std::to_string(exists + 1) +
           "] ok\n"
           "S: <tag> OK [READ-WRITE] selected\n";
}

// The answer lines to a UID FETCH of the messages `uids`, each with the subject "message <uid>".
std::string fetched(const std::vector<std::uint32_t>& uids)
{
    std::string lines;
    for (const std::uint32_t uid : uids) {
        const std::string subject = "Subject: message " + std::to_string(uid);
        const std::string from = "From: <sender@example.org>";
        const std::size_t size = subject.size() + 2 + from.size() + 2 + 2;
        lines += "S: * " + std::to_string(uid) + " FETCH (UID " + std::to_string(uid) +
                 " RFC822.SIZE 400 BODY[HEADER.FIELDS (SUBJECT FROM MESSAGE-ID)] {" + std::to_string(size) + "}\n" +
                 "S: " + subject + "\nS: " + from + "\nS:\nS: )\n";
    }
    return lines;
}

// The lines of the first fetch of a mailbox of messages 1 to `exists`.
std::string firstFetch(std::uint32_t exists)
{
    std::vector<std::uint32_t> uids;
    std::string search = "S: * SEARCH";
    for (std::uint32_t uid = 1; uid <= exists; ++uid) {
        uids.push_back(uid);
        search += " " + std::to_string(uid);
    }
    return "C: <tag> UID SEARCH UID 1:*\n" + search + "\nS: <tag> OK searched\n" + "C: <tag> UID FETCH " +
           (exists == 1 ? "1" : "1:" + std::to_string(exists)) + " " + kFetchItems + "\n" + fetched(uids) +
           "S: <tag> OK fetched\n";
}

// The lines of a move's second reading of the judged messages `uids` (named by `set`), which
// finds them unchanged.
std::string readAgain(const std::string& set, const std::vector<std::uint32_t>& uids)
{
    return "C: <tag> NOOP\nS: <tag> OK nothing\nC: <tag> UID FETCH " + set + " " + kFetchItems + "\n" + fetched(uids) +
           "S: <tag> OK fetched\n";
}

TEST(SessionConversation, JudgedMessagesGoToTheTrashByUidAloneWithOrWithoutMove)
{
    struct Case {
        const char* what;
        std::string capabilities;
        std::string mailboxes;
        // The lines of the move itself, after the judged messages were read again.
        std::string move;
        bool usedMove;
        std::string trash;
    };
    const Case cases[] = {
        {"MOVE, to the mailbox flagged \\Trash rather than the one named so", "IMAP4rev1 MOVE UIDPLUS IDLE LITERAL+",
         "S: * LIST (\\HasNoChildren) \"/\" INBOX\n"
         "S: * LIST (\\HasNoChildren) \"/\" Trash\n"
         "S: * LIST (\\HasNoChildren \\Trash) \"/\" Bin\n",
         "C: <tag> UID MOVE 2,4 Bin\n"
         "S: * 4 EXPUNGE\n"
         "S: * 2 EXPUNGE\n"
         "S: <tag> OK moved\n",
         true, "Bin"},
        // A plain EXPUNGE would also take away what another mail program flagged \Deleted
        // and left for its user to expunge.
        {"without MOVE: copied, flagged and expunged by UID, never EXPUNGE or CLOSE", "IMAP4rev1 UIDPLUS IDLE LITERAL+",
         "S: * LIST (\\HasNoChildren) \"/\" INBOX\n"
         "S: * LIST (\\HasNoChildren \\Trash) \"/\" Trash\n",
         "C: <tag> UID COPY 2,4 Trash\n"
         "S: <tag> OK copied\n"
         "C: <tag> UID STORE 2,4 +FLAGS.SILENT (\\Deleted)\n"
         "S: <tag> OK stored\n"
         "C: <tag> UID EXPUNGE 2,4\n"
         "S: * 4 EXPUNGE\n"
         "S: * 2 EXPUNGE\n"
         "S: <tag> OK expunged\n",
         false, "Trash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedConversation server(opening(4, c.capabilities, c.mailboxes) + firstFetch(4) + readAgain("2,4", {2, 4}) +
                                    c.move);
        ImapSession session(optionsFor(server));
        std::vector<FetchedHeader> judged;
        for (const FetchedHeader& header : session.fetchHeaders(0))
            if (header.uid % 2 == 0)
                judged.push_back(header);
        const TrashMove moved = session.moveToTrash(judged);
        EXPECT_EQ(moved.usedMove, c.usedMove);
        EXPECT_EQ(moved.trashMailbox, c.trash);
        EXPECT_EQ(moved.moved, (std::vector<std::uint32_t>{2, 4}));
        EXPECT_TRUE(moved.kept.empty()) << moved.whyKept;
    }
}

TEST(SessionConversation, MovingNoMessageSendsNothing)
{
    ScriptedConversation server(opening(1));
    ImapSession session(optionsFor(server));
    const TrashMove moved = session.moveToTrash({});
    EXPECT_EQ(moved.trashMailbox, "Trash");
    EXPECT_TRUE(moved.moved.empty());
}

TEST(SessionConversation, TrashIsCreatedOnceWhereTheAccountHasNone)
{
    ScriptedConversation server(opening(1, "IMAP4rev1 MOVE UIDPLUS IDLE LITERAL+",
                                        "S: * LIST (\\HasNoChildren) \"/\" INBOX\n") +
                                // The description looks for it again, and so does the first
                                // use, in case another mail program made one since.
                                "C: <tag> LIST \"\" \"*\"\n"
                                "S: * LIST (\\HasNoChildren) \"/\" INBOX\n"
                                "S: <tag> OK listed\n"
                                "C: <tag> LIST \"\" \"*\"\n"
                                "S: * LIST (\\HasNoChildren) \"/\" INBOX\n"
                                "S: <tag> OK listed\n"
                                "C: <tag> CREATE Trash\n"
                                "S: <tag> OK created\n" +
                                firstFetch(1) + readAgain("1", {1}) +
                                "C: <tag> UID MOVE 1 Trash\n"
                                "S: * 1 EXPUNGE\n"
                                "S: <tag> OK moved\n");
    ImapSession session(optionsFor(server));
    const MailboxDescription described = session.describe();
    EXPECT_FALSE(described.trashExists);
    EXPECT_EQ(described.trash, "Trash");
    EXPECT_EQ(session.trashMailbox(), "Trash");
    EXPECT_EQ(session.trashMailbox(), "Trash");
    EXPECT_EQ(session.moveToTrash(session.fetchHeaders(0)).moved, std::vector<std::uint32_t>{1});
}

// What the session makes of the server's words while it waits for new mail, also over TLS,
// where what came in one record with the go-ahead is read by GnuTLS and shows on no socket.
TEST(SessionConversation, IdleEndsWithDoneAndTellsOfTheMailTheServerReported)
{
    struct Case {
        const char* what;
        // The server's lines from its go-ahead to the client's DONE.
        std::string during;
        // Whether the session sees the change before it waits (either, where a client held up
        // for the pause could read both at once), and the end of IDLE tells of new mail.
        std::optional<bool> waiting;
        bool newMail;
    };
    const Case cases[] = {
        {"nothing new", "S: + idling\n", false, false},
        {"EXISTS a moment into the wait", "S: + idling\npause 200ms\nS: * 3 EXISTS\n", std::nullopt, true},
        {"EXISTS in the go-ahead's packet", "S: + idling\nS: * 3 EXISTS\n", true, true},
    };
    for (const Case& c : cases) {
        for (const Security security : {Security::Plain, Security::Tls}) {
            SCOPED_TRACE(std::string(c.what) + (security == Security::Tls ? ", over TLS" : ""));
            ScriptedConversation server(opening(2) + "C: <tag> IDLE\n" + c.during + "C: DONE\nS: <tag> OK idle done\n");
            const test::TlsFront tls(server.port());
            SessionOptions options = optionsFor(server);
            if (security == Security::Tls) {
                options.address.security = Security::Tls;
                options.address.port = tls.port();
                options.acceptedFingerprint = tls.fingerprint();
            }
            ImapSession session(options);
            ASSERT_TRUE(session.hasIdle());
            session.startIdle();
            ASSERT_GE(session.idleSocket(), 0);
            const bool atOnce = session.changeWaiting();
            if (c.waiting) {
                EXPECT_EQ(atOnce, *c.waiting);
            }
            if (c.newMail && !atOnce) {
                pollfd socket{session.idleSocket(), POLLIN, 0};
                // Bounded only so that a wait the server's words never end does not hang the test.
                EXPECT_EQ(::poll(&socket, 1, 30000), 1) << "nothing ended the wait";
            }
            EXPECT_EQ(session.stopIdle(), c.newMail);
            EXPECT_EQ(session.mailbox().messageCount, c.newMail ? 3u : 2u);
        }
    }
}

TEST(SessionConversation, WithoutIdleTheEndOfTheWaitAsksTheServerWithNoop)
{
    ScriptedConversation server(opening(1, "IMAP4rev1 MOVE UIDPLUS LITERAL+") + "C: <tag> NOOP\n"
                                                                                "S: <tag> OK nothing\n"
                                                                                "C: <tag> NOOP\n"
                                                                                "S: * 2 EXISTS\n"
                                                                                "S: <tag> OK nothing\n");
    ImapSession session(optionsFor(server));
    ASSERT_FALSE(session.hasIdle());
    EXPECT_TRUE(session.hasMove());

    session.startIdle();
    EXPECT_EQ(session.idleSocket(), -1);
    EXPECT_FALSE(session.stopIdle());

    session.startIdle();
    EXPECT_TRUE(session.stopIdle());
    EXPECT_EQ(session.mailbox().messageCount, 2u);
}

// A server that goes away between commands or while the session waits: the session is lost,
// names the server, and never works on as if it were not.
TEST(SessionConversation, AServerThatSaysByeOrDropsTheConnectionLosesTheSession)
{
    struct Case {
        const char* what;
        // What the server does after the opening; the session then moves message 2, then
        // fetches, until it fails.
        std::string then;
        bool idle;
    };
    const Case cases[] = {
        {"BYE in answer to the second move of a pass",
         firstFetch(3) + readAgain("1", {1}) + "C: <tag> UID MOVE 1 Trash\nS: * 1 EXPUNGE\nS: <tag> OK moved\n" +
             "C: <tag> NOOP\nS: <tag> OK nothing\nC: <tag> UID FETCH 2 " + kFetchItems + "\n" + fetched({2}) +
             "S: <tag> OK fetched\nC: <tag> UID MOVE 2 Trash\nS: * BYE shutting down\nclose\n",
         false},
        {"the connection dropped in the middle of IDLE", "C: <tag> IDLE\nS: + idling\npause 200ms\nclose\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedConversation server(opening(3) + c.then);
        ImapSession session(optionsFor(server));
        try {
            if (c.idle) {
                session.startIdle();
                pollfd socket{session.idleSocket(), POLLIN, 0};
                // Bounded only so that a socket that never wakes does not hang the test.
                ASSERT_EQ(::poll(&socket, 1, 30000), 1);
                session.stopIdle();
            } else {
                const std::vector<FetchedHeader> fetched = session.fetchHeaders(0);
                ASSERT_EQ(fetched.size(), 3u);
                ASSERT_EQ(session.moveToTrash(std::span(&fetched[2], 1)).moved, std::vector<std::uint32_t>{1});
                session.moveToTrash(std::span(&fetched[1], 1));
            }
            FAIL() << "the session went on with a server that had gone";
        } catch (const ImapError& error) {
            EXPECT_EQ(error.failure(), ImapFailure::Lost) << error.what();
            EXPECT_NE(std::string(error.what()).find(serverName(server)), std::string::npos) << error.what();
        }
        EXPECT_EQ(session.idleSocket(), -1);
        // Once lost, always lost: nothing more is sent.
        try {
            session.fetchHeaders(0);
            FAIL() << "a fetch over a lost connection succeeded";
        } catch (const ImapError& error) {
            EXPECT_EQ(error.failure(), ImapFailure::Lost) << error.what();
        }
    }
}

TEST(SessionConversation, DescriptionNamesCountTrashMoveAndIdle)
{
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "without MOVE and IDLE" : "with MOVE and IDLE");
        ScriptedConversation server(opening(2, hidden ? "IMAP4rev1 UIDPLUS LITERAL+"
                                                      : "IMAP4rev1 MOVE UIDPLUS IDLE LITERAL+"));
        ImapSession session(optionsFor(server));
        const MailboxDescription described = session.describe();
        EXPECT_EQ(described.server, serverName(server));
        EXPECT_EQ(described.security, Security::Plain);
        EXPECT_EQ(described.mailbox, "INBOX");
        EXPECT_EQ(described.messageCount, 2u);
        EXPECT_EQ(described.trash, "Trash");
        EXPECT_TRUE(described.trashExists);
        EXPECT_EQ(described.hasMove, !hidden);
        EXPECT_EQ(described.hasIdle, !hidden);
    }
}

// The server keeps mailbox names beyond ASCII in IMAP's modified UTF-7; the user reads and
// writes them in UTF-8.
TEST(SessionConversation, MailboxNamesBeyondAsciiGoToTheServerInModifiedUtf7)
{
    ScriptedConversation server(opening(1, "IMAP4rev1 MOVE UIDPLUS IDLE LITERAL+",
                                        "S: * LIST (\\HasNoChildren) \"/\" INBOX\n"
                                        "S: * LIST (\\HasNoChildren) \"/\" Entw&APw-rfe\n"
                                        "S: * LIST (\\HasNoChildren \\Trash) \"/\" \"Corbeille &AOA- papier\"\n",
                                        "\"Entw&APw-rfe\"") +
                                firstFetch(1) + readAgain("1", {1}) +
                                "C: <tag> UID MOVE 1 \"Corbeille &AOA- papier\"\n"
                                "S: * 1 EXPUNGE\n"
                                "S: <tag> OK moved\n");
    SessionOptions options = optionsFor(server);
    options.address.mailbox = "Entw\xC3\xBC"
                              "rfe";
    ImapSession session(options);
    EXPECT_EQ(session.trashMailbox(), "Corbeille \xC3\xA0 papier");
    const MailboxDescription described = session.describe();
    EXPECT_EQ(described.mailbox, "Entw\xC3\xBC"
                                 "rfe");
    EXPECT_EQ(described.messageCount, 1u);
    EXPECT_EQ(described.trash, "Corbeille \xC3\xA0 papier");
    EXPECT_EQ(session.moveToTrash(session.fetchHeaders(0)).trashMailbox, "Corbeille \xC3\xA0 papier");
}

// Spam moved to the Trash from the Trash would only be marked for good: such a mailbox is
// refused before anything is selected.
TEST(SessionConversation, TheTrashIsNeverTheMailboxChecked)
{
    struct Case {
        const char* what;
        std::string mailboxes;
        std::string mailbox;
    };
    const Case cases[] = {
        {"the mailbox flagged \\Trash", "S: * LIST (\\HasNoChildren \\Trash) \"/\" Bin\n", "Bin"},
        {"the mailbox named Trash, where none is flagged", "S: * LIST (\\HasNoChildren) \"/\" Trash\n", "Trash"},
        {"INBOX flagged \\Trash, named in other letters", "", "inbox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string inbox = std::string("S: * LIST (\\HasNoChildren") + (c.mailbox == "inbox" ? " \\Trash" : "") +
                                  ") \"/\" INBOX\n";
        ScriptedConversation server("C: <tag> LOGIN tester secret\n"
                                    "S: <tag> OK logged in\n"
                                    "C: <tag> CAPABILITY\n"
                                    "S: * CAPABILITY IMAP4rev1 MOVE UIDPLUS IDLE LITERAL+\n"
                                    "S: <tag> OK done\n"
                                    "C: <tag> LIST \"\" \"*\"\n" +
                                    inbox + c.mailboxes + "S: <tag> OK listed\n");
        SessionOptions options = optionsFor(server);
        options.address.mailbox = c.mailbox;
        const ImapError error = test::sessionFailureOf(options);
        EXPECT_EQ(error.failure(), ImapFailure::Mailbox) << error.what();
        EXPECT_NE(
            std::string(error.what()).find("\"" + c.mailbox + "\" is the Trash of tester on " + serverName(server)),
            std::string::npos)
            << error.what();
    }
}

// A password goes as an atom where it is one, else as a quoted string with its quotes and
// backslashes escaped.
TEST(SessionConversation, PasswordsGoAsAnAtomOrQuotedWithTheirQuotesEscaped)
{
    struct Case {
        const char* what;
        std::string password;
        std::string sent;
    };
    const Case cases[] = {
        {"an atom", "secret", "secret"},
        {"a space", "two words", "\"two words\""},
        {"a quote and a backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"IMAP's special characters", "(x){3}*%]", "\"(x){3}*%]\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedConversation server("C: <tag> LOGIN tester <password>\n"
                                    "S: <tag> NO [AUTHENTICATIONFAILED] refused\n");
        SessionOptions options = optionsFor(server);
        options.password = c.password;
        EXPECT_EQ(test::sessionFailureOf(options).failure(), ImapFailure::Login);
        EXPECT_EQ(server.captured("password"), c.sent);
    }
}

TEST(SessionConversation, StartTlsTheServerDoesNotOfferIsRefusedBeforeTheLogin)
{
    // It asks, in case the greeting did not tell all; and sends nothing after the answer.
    ScriptedConversation server("S: * OK [CAPABILITY IMAP4rev1 LITERAL+] ready\n"
                                "C: <tag> CAPABILITY\n"
                                "S: * CAPABILITY IMAP4rev1 LITERAL+\n"
                                "S: <tag> OK done\n");
    SessionOptions options = optionsFor(server);
    options.address.security = Security::StartTls;
    const ImapError error = test::sessionFailureOf(options);
    EXPECT_EQ(error.failure(), ImapFailure::Tls) << error.what();
    EXPECT_NE(std::string(error.what()).find("STARTTLS"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find(serverName(server)), std::string::npos) << error.what();
}

// A tagged OK under another tag than the command's answers nothing the session asked: taken
// for the end of the answer, what the server says next would be read as the answer to the
// next command. The command fails, and nothing is sent on it.
TEST(SessionConversation, AnOkUnderAnotherTagIsNoAnswerToTheCommand)
{
    ScriptedConversation server(opening(1) + "C: <tag> UID SEARCH UID 1:*\nS: * SEARCH 1\nS: Z99 OK searched\n");
    ImapSession session(optionsFor(server));
    try {
        session.fetchHeaders(0);
        FAIL() << "the fetch took an answer under another tag for its own";
    } catch (const ImapError& error) {
        EXPECT_NE(std::string(error.what()).find(serverName(server)), std::string::npos) << error.what();
    }
}

// The login carries the password as a quoted string, which a line break ends: what followed
// one would reach the server as a command of its own, and a NUL would cut the password short.
// Such a password is refused before anything of it is sent.
TEST(SessionConversation, APasswordWithALineBreakOrANulIsSentNowhere)
{
    struct Case {
        const char* what;
        std::string password;
    };
    const Case cases[] = {
        {"CR LF and a command after it", "secret\r\nX1 DELETE INBOX"},
        {"a line feed", "sec\nret"},
        {"a carriage return at the end", "secret\r"},
        {"a NUL", std::string("sec\0ret", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedConversation server("S: * OK [CAPABILITY IMAP4rev1 LITERAL+] ready\n");
        SessionOptions options = optionsFor(server);
        options.password = c.password;
        const ImapError error = test::sessionFailureOf(options);
        const std::string text = error.what();
        EXPECT_EQ(error.failure(), ImapFailure::Login) << text;
        EXPECT_NE(text.find("nothing was sent to " + serverName(server)), std::string::npos) << text;
        EXPECT_EQ(text.find("sec"), std::string::npos) << text;
    }
}

} // namespace
} // namespace quellix::imap
