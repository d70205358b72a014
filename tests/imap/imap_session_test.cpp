// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/imap_session.h"

#include "imap/header_text.h"

#include "support/dovecot_server.h"
#include "support/loopback_listener.h"
#include "support/openssl_fingerprint.h"
#include "support/process_mappings.h"
#include "support/random_secret.h"
#include "support/session_failure.h"
#include "support/silent_listener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quellix::imap {
namespace {

using test::DovecotOptions;
using test::DovecotServer;
using test::sessionFailureOf;

// ImapSession is run against a Dovecot server that the test controls, or against small loopback
// listeners where no working server is needed. The usual path is to fill mailboxes through
// DovecotServer, open a session with optionsFor, fetch headers, hand those chosen by pick to
// moveToTrash, and then compare the server's mailboxes and the commands in its rawlog with what
// was expected. Messages are compared as whole texts, so they are built the same way each time. A
// session that has failed as Lost stays lost, and the test opens a new one to go on.
std::string message(const std::string& subject, const std::string& from = "Sender <sender@example.org>")
{
    // Nothing here depends on time or chance: the Message-ID comes from a hash of the subject. A
    // test can therefore build the same text a second time, as with message("old"), and compare it
    // with what the server holds.
    return "From: " + from + "\r\nTo: tester@example.org\r\nSubject: " + subject + "\r\nMessage-ID: <" +
           std::to_string(std::hash<std::string>{}(subject)) + "@example.org>\r\n\r\nBody of " + subject + "\r\n";
}

// The order of the subjects is kept. In a new mailbox the first text gets UID 1, the second UID 2
// and so on, and the tests rely on this when they name messages by UID.
std::vector<std::string> messages(std::initializer_list<const char*> subjects)
{
    std::vector<std::string> texts;
    for (const char* subject : subjects)
        texts.push_back(message(subject));
    return texts;
}

// Taken by value, so the caller's list stays in UID order, which tests still need to find a
// message by its UID after comparing a sorted copy.
std::vector<std::string> sorted(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

// How often the server's copy of a mailbox holds `text`.
std::size_t copiesOf(const std::vector<std::string>& mailbox, const std::string& text)
{
    // A count tells one copy from two, which a mere search would not: a message copied to the
    // Trash but not removed from its mailbox would show as 2.
    return static_cast<std::size_t>(std::count(mailbox.begin(), mailbox.end(), text));
}

// The mailbox is left at its default, which the tests use as INBOX, and the accepted fingerprint
// stays unset, so a test with a self-signed certificate has to fill that in itself.
SessionOptions optionsFor(const DovecotServer& server, Security security = Security::Plain)
{
    SessionOptions options;
    options.address.security = security;
    options.address.host = "127.0.0.1";
    // STARTTLS begins as a plain connection and is switched over later, so it shares the plain
    // port; a port of its own is needed for TLS from the first byte.
    options.address.port = security == Security::Tls ? server.tlsPort() : server.port();
    options.address.user = server.options().user;
    options.password = server.options().password;
    options.timeout = std::chrono::seconds(10);
    return options;
}

// Port 0 means the server's plain port. A test that connects to the TLS port has to pass it, or
// the text would name a port that the session did not use.
std::string serverName(const DovecotServer& server, std::uint16_t port = 0)
{
    return "127.0.0.1:" + std::to_string(port == 0 ? server.port() : port);
}

// The commands of a rawlog, one per line, without their tags.
std::vector<std::string> commandsOf(const std::string& rawlog)
{
    std::vector<std::string> commands;
    std::size_t start = 0;
    while (start < rawlog.size()) {
        std::size_t end = rawlog.find('\n', start);
        // The last line may lack its line end. It is then read up to the end of the log, and start
        // moves past the end, which stops the loop.
        if (end == std::string::npos)
            end = rawlog.size();
        std::string line = rawlog.substr(start, end - start);
        start = end + 1;
        // Without this a comparison of a whole command, such as the count of "CREATE Trash", would
        // fail on the carriage return.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // "<time> <tag> <command>"
        const std::size_t tag = line.find(' ');
        // For "0.5 7 UID MOVE 2,4 Bin" the blanks are at 3 and 5, so the command starts at 6. A
        // line with fewer than two blanks has no command and is left out.
        const std::size_t command = tag == std::string::npos ? std::string::npos : line.find(' ', tag + 1);
        if (command != std::string::npos)
            commands.push_back(line.substr(command + 1));
    }
    return commands;
}

// The match is at the start and nowhere else, so "EXPUNGE" does not match "UID EXPUNGE 1:2". The
// test of the way without MOVE depends on that difference.
bool anyStartsWith(const std::vector<std::string>& commands, const std::string& start)
{
    return std::any_of(commands.begin(), commands.end(),
                       [&](const std::string& command) { return command.starts_with(start); });
}

// The headers of the messages with these UIDs among those fetched, as a pass hands the spam it
// judged to the move.
std::vector<FetchedHeader> pick(const std::vector<FetchedHeader>& fetched, std::span<const std::uint32_t> uids)
{
    // The result follows the order of the fetched headers, not that of uids: from 4, 3, 2, 1 and
    // the UIDs {2, 4} come the headers 4 and 2. A UID that was not fetched is passed over without
    // an error.
    std::vector<FetchedHeader> picked;
    for (const FetchedHeader& header : fetched)
        if (std::find(uids.begin(), uids.end(), header.uid) != uids.end())
            picked.push_back(header);
    return picked;
}

// The fingerprint openssl shows for the server's certificate.
std::string fingerprintOf(const DovecotServer& server)
{
    return test::opensslFingerprint(server.certificateFile());
}

// The user name is part of the text searched for, so this fits servers whose user is tester. A
// login that has just happened may not be in the log yet; logsLoginSoon waits for it.
bool loggedIn(const DovecotServer& server)
{
    return server.log().find("Login: user=<tester>") != std::string::npos;
}

// Whether the server logs the login within a few seconds: Dovecot's log process writes the
// line a moment after the session was answered, later still on a busy machine.
bool logsLoginSoon(const DovecotServer& server)
{
    // 250 tries with 20 ms between them make about five seconds at most. A login already logged is
    // found on the first try, without a wait.
    for (int attempt = 0; attempt < 250; ++attempt) {
        if (loggedIn(server))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class ImapSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The answer is a reason in words, and an empty one means that Dovecot can be used.
        // Skipping in SetUp keeps the test body from running, so tests that need no Dovecot use
        // TEST and not this fixture.
        const std::string why = DovecotServer::unavailable();
        if (!why.empty())
            GTEST_SKIP() << "no Dovecot to test against: " << why;
    }
};

TEST_F(ImapSessionTest, PlainLoginOnLoopbackSelectsTheMailbox)
{
    DovecotServer server;
    server.addMessages("INBOX", messages({"one", "two", "three"}));
    ImapSession session(optionsFor(server));
    EXPECT_EQ(session.mailbox().messageCount, 3u);
    // Three messages in a new mailbox have the UIDs 1 to 3, so the next one is 4.
    EXPECT_EQ(session.mailbox().uidNext, 4u);
    // IMAP allows no UIDVALIDITY of 0, so a 0 here would mean that the value was not read from the
    // server's answer.
    EXPECT_NE(session.mailbox().uidValidity, 0u);
    EXPECT_TRUE(session.hasMove());
    EXPECT_TRUE(session.hasIdle());
}

TEST_F(ImapSessionTest, PasswordsWithCharactersImapQuotesLogIn)
{
    struct Case {
        const char* what;
        std::string password;
    };
    // Each password would break a login command put together carelessly: a blank ends an unquoted
    // word, a quote or backslash needs a backslash of its own inside quotes, and "{3}" looks like
    // the length of a literal.
    const Case cases[] = {
        {"a space", "two words"},
        {"a quote and a backslash", "a\"b\\c"},
        {"UTF-8", "p\xC3\xA4ssw\xC3\xB6rd"},
        {"IMAP's special characters", "(x){3}*%]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DovecotOptions options;
        options.password = c.password;
        // The password belongs to the server's options, so each row needs a server of its own.
        DovecotServer server(options);
        server.addMessages("INBOX", messages({"hello"}));
        EXPECT_EQ(ImapSession(optionsFor(server)).mailbox().messageCount, 1u);
    }
}

TEST_F(ImapSessionTest, MailboxMadeAnewHasAnotherUidValidity)
{
    DovecotServer server;
    server.addMessages("Archive", messages({"a", "b", "c"}));
    SessionOptions options = optionsFor(server);
    options.address.mailbox = "Archive";
    // The state is copied out of the inner block because the session has to be closed before its
    // mailbox is removed, and the old numbers are still needed afterwards.
    MailboxState before;
    {
        ImapSession session(options);
        before = session.mailbox();
    }
    server.removeMailbox("Archive");
    server.addMessages("Archive", messages({"d"}));
    ImapSession session(options);
    // The UIDs start again at 1, so UIDs remembered from before name other messages now.
    EXPECT_NE(session.mailbox().uidValidity, before.uidValidity);
    EXPECT_EQ(before.uidNext, 4u);
    EXPECT_EQ(session.mailbox().uidNext, 2u);
    // at() throws on an empty result, so a mailbox that came back without its message fails the
    // test instead of being read out of bounds.
    EXPECT_EQ(session.fetchHeaders(0).at(0).subject, "d");
}

TEST_F(ImapSessionTest, RefusalsSayWhatFailedWhereAndNeverShowThePassword)
{
    DovecotServer server;
    struct Case {
        const char* what;
        std::string user;
        std::string password;
        std::string mailbox;
        ImapFailure failure;
        std::string mentioned;
    };
    // The failure kind tells a caller what to correct: a wrong password and an unknown user are
    // both Login, while Mailbox means that the login itself went through.
    const Case cases[] = {
        {"wrong password", "tester", "Wr0ng-Pa55word", "INBOX", ImapFailure::Login, "login of tester"},
        {"unknown user", "nobody-here", "secret", "INBOX", ImapFailure::Login, "login of nobody-here"},
        {"missing mailbox", "tester", "secret", "Nowhere", ImapFailure::Mailbox, "\"Nowhere\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionOptions options = optionsFor(server);
        options.address.user = c.user;
        options.password = c.password;
        options.address.mailbox = c.mailbox;
        // One server serves the three rows, so a refused login must leave it able to answer the
        // next session.
        const ImapError error = sessionFailureOf(options);
        const std::string text = error.what();
        EXPECT_EQ(error.failure(), c.failure) << text;
        EXPECT_NE(text.find(serverName(server)), std::string::npos) << text;
        EXPECT_NE(text.find(c.mentioned), std::string::npos) << text;
        // This works because no row has its password inside the user name, the mailbox name or the
        // server's name; a new row has to keep to that.
        EXPECT_EQ(text.find(c.password), std::string::npos) << text;
    }
}

// What fails before any server answers needs no Dovecot.
TEST(ImapSessionOpening, ServerThatCannotBeReachedOrUsedIsAConnectFailure)
{
    std::uint16_t deadPort = 0;
    {
        // Listening for a moment and closing again finds a port that was free just now. The number
        // is copied out because the listener is gone after this block.
        const test::LoopbackListener gone = test::listenOnLoopback("port that is closed again");
        deadPort = gone.port;
        ::close(gone.socket);
    }
    struct Case {
        const char* what;
        Security security;
        std::string host;
        std::uint16_t port;
        std::string mentioned;
    };
    // The address in the second row belongs to a block reserved for documentation, so no real
    // machine is meant. Each row expects host and port in the message, even where the port is 0.
    const Case cases[] = {
        {"nothing listens", Security::Plain, "127.0.0.1", deadPort, "127.0.0.1:" + std::to_string(deadPort)},
        {"no encryption to another machine", Security::Plain, "192.0.2.1", 143, "192.0.2.1:143"},
        {"no port", Security::Tls, "127.0.0.1", 0, "127.0.0.1:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionOptions options;
        // The values go by position: security, user, host, port, mailbox. The user comes before
        // the host, and since both are strings, swapping them would still compile.
        options.address = {c.security, "tester", c.host, c.port, "INBOX"};
        options.password = "secret";
        const ImapError error = sessionFailureOf(options);
        EXPECT_EQ(error.failure(), ImapFailure::Connect) << error.what();
        EXPECT_NE(std::string(error.what()).find(c.mentioned), std::string::npos) << error.what();
    }
}

TEST(ImapSessionOpening, ServerThatNeverAnswersIsGivenUpAfterTheTimeout)
{
    const test::SilentListener silent;
    SessionOptions options;
    options.address = {Security::Plain, "tester", "127.0.0.1", silent.port(), "INBOX"};
    options.password = "secret";
    options.timeout = std::chrono::seconds(1);
    const ImapError error = sessionFailureOf(options);
    // A server that stays silent while the session is being opened counts as Connect. Lost is for
    // a session that was already open, as the tests with a killed or frozen server show.
    EXPECT_EQ(error.failure(), ImapFailure::Connect) << error.what();
    EXPECT_NE(std::string(error.what()).find("127.0.0.1:" + std::to_string(silent.port())), std::string::npos)
        << error.what();
}

TEST(ImapSessionOpening, AnotherThreadBreaksOffAnOpeningThroughTheSocketItWasTold)
{
    // The program's exit must not wait for a server that never greets: the socket told at
    // once lets it shut the opening down, long before the session's own timeout.
    const test::SilentListener silent;
    SessionOptions options;
    options.address = {Security::Plain, "tester", "127.0.0.1", silent.port(), "INBOX"};
    options.password = "secret";
    // With an hour to wait, the test can end in good time only through the shutdown from the other
    // thread, not through the timeout.
    options.timeout = std::chrono::hours(1);
    int told = -1;
    std::thread breaker;
    // The callback runs in the middle of the opening, so it must return at once. It starts a
    // thread that waits 200 ms, by which time the opening is waiting for the greeting.
    options.socketOpened = [&](int socket) {
        told = socket;
        // The socket number is captured by value because the callback's parameter is gone by the
        // time the thread uses it. The thread calls shutdown and not close: that ends a waiting
        // read but leaves the descriptor to the session that owns it.
        breaker = std::thread([socket] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::shutdown(socket, SHUT_RDWR);
        });
    };
    const ImapError error = sessionFailureOf(options);
    breaker.join();
    EXPECT_GE(told, 0);
    EXPECT_EQ(error.failure(), ImapFailure::Connect) << error.what();
}

TEST_F(ImapSessionTest, EmptyMailboxHasNoHeaders)
{
    DovecotServer server;
    ImapSession session(optionsFor(server));
    EXPECT_EQ(session.mailbox().messageCount, 0u);
    EXPECT_TRUE(session.fetchHeaders(0).empty());
}

TEST_F(ImapSessionTest, HeadersComeHighestUidFirstAndOnlyAboveTheGivenUid)
{
    DovecotServer server;
    server.addMessages("INBOX", messages({"m1", "m2", "m3", "m4", "m5"}));
    ImapSession session(optionsFor(server));
    struct Case {
        std::uint32_t aboveUid;
        std::vector<std::uint32_t> uids;
    };
    // The last row guards the step from "above this UID" to "from the next one on": UINT32_MAX
    // plus one wraps round to 0, which is no UID and must not turn into a request for the whole
    // mailbox.
    const Case cases[] = {
        {0, {5, 4, 3, 2, 1}},
        {3, {5, 4}},
        // "4:*" and "6:*" name the highest message (UID 5) too: it must not come back.
        {4, {5}},
        {5, {}},
        {9, {}},
        {UINT32_MAX, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aboveUid);
        const std::vector<FetchedHeader> headers = session.fetchHeaders(c.aboveUid);
        std::vector<std::uint32_t> uids;
        for (const FetchedHeader& header : headers) {
            uids.push_back(header.uid);
            // The subjects carry the numbers the UIDs will have, so a header paired with the wrong
            // UID is noticed, not just a wrong list of UIDs.
            EXPECT_EQ(header.subject, "m" + std::to_string(header.uid));
            EXPECT_EQ(header.from, "Sender <sender@example.org>");
        }
        EXPECT_EQ(uids, c.uids);
    }
}

TEST_F(ImapSessionTest, SubjectAndSenderComeAsSentForTheCallerToDecode)
{
    struct Case {
        const char* what;
        std::string subject;
        std::string from;
        std::string title;
        std::string sender;
    };
    const Case cases[] = {
        {"UTF-8", "=?UTF-8?B?Q2Fmw6kgb2ZmZXI=?=", "=?utf-8?Q?Caf=C3=A9_Shop?= <shop@example.org>", "caf\xC3\xA9 offer",
         "Caf\xC3\xA9 Shop"},
        {"ISO-8859-1", "=?ISO-8859-1?Q?Gr=FC=DFe?=", "=?iso-8859-1?q?J=F6rg?= <j@example.org>",
         "gr\xC3\xBC\xC3\x9F"
         "e",
         "J\xC3\xB6rg"},
        {"Windows-1252", "=?windows-1252?Q?=93Win=94_now?=", "=?windows-1252?Q?=80uro_Deals?= <d@example.org>",
         "\xE2\x80\x9Cwin\xE2\x80\x9D now", "\xE2\x82\xACuro Deals"},
        {"plain with markup characters", "Tom & Jerry", "plain@example.org", "tom &amp; jerry", "plain@example.org"},
        {"folded", "=?utf-8?Q?Caf=C3=A9?=\r\n =?utf-8?Q?_Bar?=", "\"Folded\"\r\n <f@example.org>", "caf\xC3\xA9 bar",
         "Folded"},
    };
    DovecotServer server;
    for (const Case& c : cases)
        server.addMessage("INBOX", message(c.subject, c.from));
    ImapSession session(optionsFor(server));
    const std::vector<FetchedHeader> headers = session.fetchHeaders(0);
    ASSERT_EQ(headers.size(), std::size(cases));
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.what);
        // Headers come with the highest UID first and the rows were added in order, so the list
        // has to be read backwards: of five rows, row 0 is at index 4 and row 4 at index 0.
        const FetchedHeader& header = headers[std::size(cases) - 1 - n];
        // The raw fields are compared first: encoded words, and in the last row even the line
        // break of the folding, must arrive as they were sent. Decoding is then tried on exactly
        // those strings, so the two halves are shown to fit together.
        EXPECT_EQ(header.subject, c.subject);
        EXPECT_EQ(header.from, c.from);
        EXPECT_EQ(titleFromSubject(header.subject), c.title);
        EXPECT_EQ(senderFromFrom(header.from), c.sender);
    }
}

TEST_F(ImapSessionTest, MessageWithoutSubjectOrSenderHasEmptyFields)
{
    DovecotServer server;
    server.addMessage("INBOX", "To: tester@example.org\r\n\r\nno subject, no sender\r\n");
    ImapSession session(optionsFor(server));
    const std::vector<FetchedHeader> headers = session.fetchHeaders(0);
    // A message that lacks both fields still counts as one header with its UID. If it were
    // dropped, the caller would not know that the message is there.
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].uid, 1u);
    EXPECT_EQ(headers[0].subject, "");
    EXPECT_EQ(headers[0].from, "");
}

TEST_F(ImapSessionTest, MoveGoesToTheMailboxFlaggedTrashNotTheOneNamedSo)
{
    DovecotOptions options;
    // The two mailboxes disagree on purpose: "Bin" carries the \Trash flag, and "Trash" has just
    // the name. The flag has to win.
    options.flaggedTrash = "Bin";
    DovecotServer server(options);
    const std::vector<std::string> inbox = messages({"keep 1", "spam 2", "keep 3", "spam 4"});
    server.addMessages("INBOX", inbox);
    server.addMessage("Trash", message("old"));
    ImapSession session(optionsFor(server));
    EXPECT_EQ(session.trashMailbox(), "Bin");

    // UIDs 2 and 4 are inbox[1] and inbox[3], since UIDs count from 1 and the vector from 0.
    const std::array<std::uint32_t, 2> spam{2, 4};
    const TrashMove moved = session.moveToTrash(pick(session.fetchHeaders(0), spam));
    EXPECT_TRUE(moved.usedMove);
    EXPECT_EQ(moved.trashMailbox, "Bin");
    EXPECT_EQ(server.messages("Bin"), sorted({inbox[1], inbox[3]}));
    EXPECT_EQ(server.messages("INBOX"), sorted({inbox[0], inbox[2]}));
    // The mailbox that is merely named Trash must hold its old message and nothing more.
    EXPECT_EQ(server.messages("Trash"), std::vector<std::string>{message("old")});
    // pick hands the headers over as 4 and 2, and the command still names the set in rising order.
    EXPECT_TRUE(anyStartsWith(commandsOf(server.clientCommands()), "UID MOVE 2,4 Bin"));
}

TEST_F(ImapSessionTest, MailboxNamesBeyondAsciiAreReadAndWrittenAsTheUserReadsThem)
{
    DovecotOptions options;
    // Modified UTF-7 writes a letter beyond ASCII as the base64 of its UTF-16 value between "&"
    // and "-". For U+00E0 the bytes 00 E0 give "AOA", so the server knows this mailbox as
    // "Corbeille &AOA- papier"; U+00FC gives "APw" in the same way. Callers of the session deal
    // with the UTF-8 name, and the coded one is seen on the server's side.
    options.flaggedTrash = "Corbeille \xC3\xA0 papier";
    DovecotServer server(options);
    // The server keeps its mailboxes under their names in IMAP's modified UTF-7.
    const std::vector<std::string> drafts = messages({"spam in the drafts"});
    server.addMessages("Entw&APw-rfe", drafts);
    SessionOptions session = optionsFor(server);
    session.address.mailbox = "Entw\xC3\xBC"
                              "rfe";
    ImapSession opened(session);
    EXPECT_EQ(opened.mailbox().messageCount, 1u);
    EXPECT_EQ(opened.trashMailbox(), "Corbeille \xC3\xA0 papier");
    const MailboxDescription described = opened.describe();
    EXPECT_EQ(described.mailbox, "Entw\xC3\xBC"
                                 "rfe");
    EXPECT_EQ(described.messageCount, 1u);
    EXPECT_EQ(described.trash, "Corbeille \xC3\xA0 papier");
    EXPECT_TRUE(described.trashExists);

    const std::array<std::uint32_t, 1> spam{1};
    // The name in the result is meant for people too, so it must come back in UTF-8, although the
    // command that was sent used the coded form.
    EXPECT_EQ(opened.moveToTrash(pick(opened.fetchHeaders(0), spam)).trashMailbox, "Corbeille \xC3\xA0 papier");
    EXPECT_EQ(server.messages("Corbeille &AOA- papier"), drafts);
    EXPECT_TRUE(server.messages("Entw&APw-rfe").empty());
}

TEST_F(ImapSessionTest, WithoutMoveMessagesAreCopiedAndOnlyTheyAreExpunged)
{
    DovecotOptions options;
    options.hideMove = true;
    DovecotServer server(options);
    const std::vector<std::string> inbox = messages({"spam 1", "spam 2", "deleted by the user 3", "keep 4"});
    server.addMessage("INBOX", inbox[0]);
    server.addMessage("INBOX", inbox[1]);
    // Flagged \Deleted in another mail program and not expunged: a plain EXPUNGE would take
    // it away with the spam.
    server.addMessage("INBOX", inbox[2], "T");
    server.addMessage("INBOX", inbox[3]);
    ImapSession session(optionsFor(server));
    // This shows that hiding MOVE worked. Otherwise the session would take the other way, and the
    // checks below would test nothing of the copying.
    EXPECT_FALSE(session.hasMove());

    const std::array<std::uint32_t, 2> spam{1, 2};
    const TrashMove moved = session.moveToTrash(pick(session.fetchHeaders(0), spam));
    EXPECT_FALSE(moved.usedMove);
    EXPECT_EQ(moved.trashMailbox, "Trash");
    const std::vector<std::string> trash = server.messages("Trash");
    EXPECT_EQ(trash.size(), 2u);
    // Exactly one copy each: a second one would mean that a message had been copied twice.
    EXPECT_EQ(copiesOf(trash, inbox[0]), 1u);
    EXPECT_EQ(copiesOf(trash, inbox[1]), 1u);
    EXPECT_EQ(server.messages("INBOX"), sorted({inbox[2], inbox[3]}));

    const std::vector<std::string> commands = commandsOf(server.clientCommands());
    EXPECT_FALSE(anyStartsWith(commands, "UID MOVE"));
    // The neighbouring UIDs 1 and 2 are sent as the range 1:2. The copy has to come before the
    // flag and the expunge, so that a break in between leaves a message twice and not missing.
    EXPECT_TRUE(anyStartsWith(commands, "UID COPY 1:2 Trash"));
    EXPECT_TRUE(anyStartsWith(commands, "UID STORE 1:2 +FLAGS.SILENT (\\Deleted)"));
    EXPECT_TRUE(anyStartsWith(commands, "UID EXPUNGE 1:2"));
    EXPECT_FALSE(anyStartsWith(commands, "EXPUNGE"));
    // CLOSE expunges whatever is flagged \Deleted in the mailbox without naming it, so it would
    // take message 3 away just as a plain EXPUNGE does.
    EXPECT_FALSE(anyStartsWith(commands, "CLOSE"));
}

TEST_F(ImapSessionTest, ThousandsOfScatteredMessagesMoveInCommandsEveryServerTakes)
{
    for (const bool hideMove : {false, true}) {
        SCOPED_TRACE(hideMove ? "copy and expunge" : "move");
        DovecotOptions options;
        options.hideMove = hideMove;
        DovecotServer server(options);
        std::vector<std::string> inbox;
        for (int n = 1; n <= 4000; ++n)
            inbox.push_back(message("message " + std::to_string(n)));
        server.addMessages("INBOX", inbox);
        // Every other message: 2,000 ranges of one UID, some 10 kB as one set.
        std::vector<std::uint32_t> spam;
        std::vector<std::string> spamTexts;
        std::vector<std::string> kept;
        for (std::uint32_t uid = 1; uid <= 4000; ++uid) {
            // No two even UIDs are neighbours, so nothing can be joined into a range. Written out,
            // 2 to 4000 take 7,448 digits and 1,999 commas, 9,447 bytes in all, which is more than
            // one command of 8,000 bytes can hold.
            if (uid % 2 == 0) {
                spam.push_back(uid);
                spamTexts.push_back(inbox[uid - 1]);
            } else {
                kept.push_back(inbox[uid - 1]);
            }
        }
        ImapSession session(optionsFor(server));
        EXPECT_EQ(session.moveToTrash(pick(session.fetchHeaders(0), spam)).usedMove, !hideMove);
        // Both mailboxes are compared in full, so a UID lost or repeated where the set was split
        // in two would show here.
        EXPECT_EQ(server.messages("Trash"), sorted(spamTexts));
        EXPECT_EQ(server.messages("INBOX"), sorted(kept));
        const std::vector<std::string> commands = commandsOf(server.clientCommands());
        for (const std::string& command : commands)
            EXPECT_LE(command.size(), 8000u) << command.substr(0, 40);
        // As few as hold the set: two lines, since one cannot.
        for (const char* verb : {"UID MOVE ", "UID COPY ", "UID STORE ", "UID EXPUNGE "}) {
            const auto sent = std::count_if(commands.begin(), commands.end(),
                                            [&](const std::string& command) { return command.starts_with(verb); });
            // With MOVE there are two UID MOVE commands and none of the other three kinds. With
            // MOVE hidden it is the other way round: no UID MOVE, and two each of UID COPY, UID
            // STORE and UID EXPUNGE.
            EXPECT_EQ(sent, std::string(verb) == "UID MOVE " ? (hideMove ? 0 : 2) : (hideMove ? 2 : 0)) << verb;
        }
    }
}

TEST_F(ImapSessionTest, TrashIsCreatedOnceWhenTheAccountHasNone)
{
    DovecotOptions options;
    // An empty name leaves the account without any mailbox flagged \Trash, and none named Trash
    // exists either, as the check below makes sure.
    options.flaggedTrash = "";
    DovecotServer server(options);
    const std::vector<std::string> inbox = messages({"spam"});
    server.addMessages("INBOX", inbox);
    ASSERT_FALSE(server.hasMailbox("Trash"));
    {
        ImapSession session(optionsFor(server));
        // Describing an account must change nothing on it: the name that would be used is given,
        // with trashExists false, and the server still has no such mailbox afterwards.
        const MailboxDescription described = session.describe();
        EXPECT_FALSE(described.trashExists);
        EXPECT_EQ(described.trash, "Trash");
        ASSERT_FALSE(server.hasMailbox("Trash"));
        // Asking for the mailbox to move to is what creates it, so this call has an effect on the
        // server, unlike describe().
        EXPECT_EQ(session.trashMailbox(), "Trash");
        EXPECT_TRUE(server.hasMailbox("Trash"));
    }
    // A second session has to find the mailbox made by the first. The count of CREATE at the end
    // takes in both sessions.
    ImapSession again(optionsFor(server));
    const std::array<std::uint32_t, 1> spam{1};
    EXPECT_EQ(again.moveToTrash(pick(again.fetchHeaders(0), spam)).trashMailbox, "Trash");
    EXPECT_EQ(server.messages("Trash"), inbox);
    const std::vector<std::string> commands = commandsOf(server.clientCommands());
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "CREATE Trash"), 1);
}

TEST_F(ImapSessionTest, AMailboxRemadeBetweenTheReadAndTheMoveHasNothingMoved)
{
    struct Case {
        const char* what;
        // Through Dovecot, as another client's DELETE and CREATE; else the mailbox's files
        // removed and new ones put in their place.
        bool throughDovecot;
    };
    const Case cases[] = {{"deleted and made again by another client", true},
                          {"its files removed and others put in their place", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DovecotServer server;
        const std::vector<std::string> judged = messages({"keep 1", "spam 2", "spam 3"});
        // UIDs 2 and 3 were spam when they were judged and are the contract and the salary in the
        // new mailbox. A move that went by UID alone would put those in the Trash.
        const std::vector<std::string> remade = messages({"minutes 1", "contract 2", "salary 3"});
        server.addMessages("Archive", judged);
        SessionOptions options = optionsFor(server);
        options.address.mailbox = "Archive";
        ImapSession session(options);
        // The fetch has to come before the mailbox is replaced, so that the headers handed to the
        // move are out of date while the session is still open.
        const std::vector<FetchedHeader> fetched = session.fetchHeaders(0);
        ASSERT_EQ(fetched.size(), 3u);

        // The new mailbox's first messages take the same UIDs.
        if (c.throughDovecot) {
            server.remakeMailbox("Archive");
            for (const std::string& text : remade)
                server.deliverMessage("Archive", text);
        } else {
            server.removeMailbox("Archive");
            server.addMessages("Archive", remade);
        }
        const std::array<std::uint32_t, 2> spam{2, 3};
        // Two outcomes are accepted: a result that moved nothing and says why, or a lost session.
        // Whichever it was, the checks after this block must hold, since they look at the messages
        // themselves.
        try {
            const TrashMove moved = session.moveToTrash(pick(fetched, spam));
            EXPECT_TRUE(moved.moved.empty());
            // The UIDs left behind are listed in rising order, although pick passes them with the
            // highest first.
            EXPECT_EQ(moved.kept, (std::vector<std::uint32_t>{2, 3}));
            EXPECT_NE(moved.whyKept.find("2 judged spam messages"), std::string::npos) << moved.whyKept;
            EXPECT_NE(moved.whyKept.find(serverName(server)), std::string::npos) << moved.whyKept;
        } catch (const ImapError& error) {
            // Dovecot may also end the session (BYE) on reading a mailbox whose files went.
            EXPECT_EQ(error.failure(), ImapFailure::Lost) << error.what();
        }
        // Dovecot keeps what it was handed with LF line ends.
        std::vector<std::string> kept = server.messages("Archive");
        for (std::string& text : kept)
            std::erase(text, '\r');
        std::vector<std::string> expected = sorted(remade);
        // The line ends are evened out on both sides, so the comparison is about which messages
        // are there and not about how they were stored.
        for (std::string& text : expected)
            std::erase(text, '\r');
        EXPECT_EQ(kept, expected);
        EXPECT_TRUE(server.messages("Trash").empty());
        EXPECT_FALSE(anyStartsWith(commandsOf(server.clientCommands()), "UID MOVE"));

        // A new session sees the new mailbox, under its own UIDVALIDITY.
        ImapSession again(options);
        // The earlier session still reports the UIDVALIDITY it had on opening, even if it was lost
        // in the move, so the two values can be compared.
        EXPECT_NE(again.mailbox().uidValidity, session.mailbox().uidValidity);
        EXPECT_EQ(again.fetchHeaders(0).at(0).subject, "salary 3");
    }
}

TEST_F(ImapSessionTest, TheTrashIsNeverTheMailboxChecked)
{
    struct Case {
        const char* what;
        std::string flaggedTrash;
        std::string mailbox;
    };
    // The first two rows follow the rule for finding the Trash, by flag and then by name. The last
    // two show that INBOX is no exception, and that its name is compared without regard to case.
    const Case cases[] = {
        {"the mailbox flagged \\Trash", "Bin", "Bin"},
        {"the mailbox named Trash, where none is flagged", "", "Trash"},
        {"INBOX flagged \\Trash", "INBOX", "INBOX"},
        {"INBOX flagged \\Trash, named in other letters", "INBOX", "inbox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DovecotOptions dovecot;
        dovecot.flaggedTrash = c.flaggedTrash;
        DovecotServer server(dovecot);
        const std::vector<std::string> spam = messages({"spam"});
        // The server's mailbox is INBOX however the user spells it, so the message has to be put
        // there for the last row as well.
        server.addMessages(c.mailbox == "inbox" ? "INBOX" : c.mailbox, spam);
        SessionOptions options = optionsFor(server);
        options.address.mailbox = c.mailbox;
        const ImapError error = sessionFailureOf(options);
        EXPECT_EQ(error.failure(), ImapFailure::Mailbox) << error.what();
        // The mailbox appears in the message as the user wrote it, "inbox" included, so that it
        // can be found again in the settings.
        EXPECT_NE(
            std::string(error.what()).find("\"" + c.mailbox + "\" is the Trash of tester on " + serverName(server)),
            std::string::npos)
            << error.what();
        // The refusal must come before the mailbox is opened, so no SELECT may be in the rawlog.
        EXPECT_FALSE(anyStartsWith(commandsOf(server.clientCommands()), "SELECT")) << c.mailbox;
    }

    // A mailbox named Trash is checked where another is flagged \Trash, which gets the spam.
    DovecotOptions flaggedBin;
    flaggedBin.flaggedTrash = "Bin";
    DovecotServer server(flaggedBin);
    server.addMessages("Trash", messages({"spam"}));
    SessionOptions options = optionsFor(server);
    options.address.mailbox = "Trash";
    ImapSession session(options);
    EXPECT_EQ(session.trashMailbox(), "Bin");
    const std::array<std::uint32_t, 1> uids{1};
    // The moved list holds the UIDs the messages had in the mailbox they left, here 1, and not
    // those they got in the Trash.
    EXPECT_EQ(session.moveToTrash(pick(session.fetchHeaders(0), uids)).moved, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(server.messages("Bin"), messages({"spam"}));
}

TEST_F(ImapSessionTest, ServerKilledMidPassLosesTheSessionButNoMessage)
{
    DovecotServer server;
    std::vector<std::string> inbox;
    for (int n = 1; n <= 50; ++n)
        inbox.push_back(message("message " + std::to_string(n)));
    server.addMessages("INBOX", inbox);
    ImapSession session(optionsFor(server));
    const std::vector<FetchedHeader> fetched = session.fetchHeaders(0);
    ASSERT_EQ(fetched.size(), inbox.size());
    const std::array<std::uint32_t, 3> first{1, 2, 3};
    // This move is complete before the server goes down, so its three messages must be in the
    // Trash afterwards, while the second move must not have touched anything.
    session.moveToTrash(pick(fetched, first));

    server.kill();
    const std::array<std::uint32_t, 3> second{4, 5, 6};
    try {
        session.moveToTrash(pick(fetched, second));
        // This line is reached if no exception came. FAIL ends the test by returning, so the
        // handler below deals with errors of the session alone.
        FAIL() << "a move over a dead connection succeeded";
    } catch (const ImapError& error) {
        EXPECT_EQ(error.failure(), ImapFailure::Lost) << error.what();
        EXPECT_NE(std::string(error.what()).find(serverName(server)), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("lost"), std::string::npos) << error.what();
    }
    // Once lost, always lost: the session does not pretend to work on.
    try {
        session.fetchHeaders(0);
        FAIL() << "a fetch over a lost connection succeeded";
    } catch (const ImapError& error) {
        EXPECT_EQ(error.failure(), ImapFailure::Lost) << error.what();
    }

    server.start();
    ImapSession after(optionsFor(server));
    // 50 messages less the 3 of the first move leave 47. Fewer would mean that part of the second
    // move had been carried out.
    EXPECT_EQ(after.fetchHeaders(0).size(), inbox.size() - first.size());
    // INBOX and Trash are put together because the question is whether a message still exists
    // somewhere, exactly once: 0 would be a loss and 2 a half-finished move.
    std::vector<std::string> everywhere = server.messages("INBOX");
    const std::vector<std::string> trash = server.messages("Trash");
    everywhere.insert(everywhere.end(), trash.begin(), trash.end());
    for (const std::string& text : inbox)
        EXPECT_EQ(copiesOf(everywhere, text), 1u) << text;
}

TEST_F(ImapSessionTest, ServerKilledWhileAMailProcessHeldTheMailboxLockOpensItAtOnceWhenBack)
{
    DovecotServer server;
    server.addMessages("INBOX", messages({"one", "two"}));
    {
        ImapSession before(optionsFor(server));
        ASSERT_EQ(before.fetchHeaders(0).size(), 2u);
    }
    // The lock file and the new message are put in place while the server is down, so it meets
    // both when it starts and has no chance to clear them away earlier.
    server.kill();
    // What a mail process killed in the middle of reading the mailbox's new mail leaves
    // behind: the lock of the mailbox's UID list, empty, as it is the moment it is made.
    test::writeFileContents(server.mailboxPath("INBOX") + "/dovecot-uidlist.lock", "");
    // The UID list does not know this message yet, so opening the mailbox means updating that
    // list, which is what the left-over lock stands in the way of.
    server.addMessage("INBOX", message("three"));

    server.start();
    // The session's 10-second timeout per command is the bound: a server still waiting on
    // the lock keeps the mailbox closed for minutes.
    ImapSession after(optionsFor(server));
    EXPECT_EQ(after.fetchHeaders(0).size(), 3u);
}

// While the server is down, its port is the kernel's to give to any other socket (a probe for
// a free port, a connection's own end), and it could not listen there again: the port stays
// its own until it does.
TEST_F(ImapSessionTest, ServerDownKeepsItsPortFromOtherSocketsUntilItListensAgain)
{
    DovecotServer server;
    server.addMessages("INBOX", messages({"one"}));
    // A server can go down by being killed or by being stopped in order, and its port has to be
    // held in both cases. The second round also starts from a server that has already been down
    // once.
    for (const bool killed : {true, false}) {
        if (killed)
            server.kill();
        else
            server.stop();
        const int other = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = test::loopbackAddress(server.port());
        // The bind has to fail: a success would mean that any program could take the port in the
        // time between going down and coming back.
        EXPECT_NE(::bind(other, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << killed;
        ::close(other);

        server.start();
        ImapSession after(optionsFor(server));
        EXPECT_EQ(after.fetchHeaders(0).size(), 1u) << killed;
    }
}

TEST_F(ImapSessionTest, ServerThatStopsAnsweringLosesTheSessionAfterTheTimeout)
{
    DovecotServer server;
    server.addMessages("INBOX", messages({"one", "two"}));
    SessionOptions options = optionsFor(server);
    // Nothing but the timeout can end the wait for a frozen server, so it is short here. The
    // connection stays open, unlike after a kill, and no read reports an end.
    options.timeout = std::chrono::seconds(1);
    ImapSession session(options);
    server.freeze();
    try {
        session.fetchHeaders(0);
        FAIL() << "a fetch from a server that answers nothing succeeded";
    } catch (const ImapError& error) {
        EXPECT_EQ(error.failure(), ImapFailure::Lost) << error.what();
        EXPECT_NE(std::string(error.what()).find(serverName(server)), std::string::npos) << error.what();
    }
    server.thaw();
    // The server answers again, but the answer to the old command would come out of step.
    try {
        session.fetchHeaders(0);
        FAIL() << "the session went on after it was lost";
    } catch (const ImapError& error) {
        EXPECT_EQ(error.failure(), ImapFailure::Lost) << error.what();
    }
    // The server itself is well again, so a new session with the same options works; it is just
    // the old session that has to be given up.
    EXPECT_EQ(ImapSession(options).fetchHeaders(0).size(), 2u);
}

TEST_F(ImapSessionTest, IdleReportsAMessageThatArrivesMeanwhile)
{
    struct Case {
        const char* what;
        Security security;
        // Dovecot's own save, as another client's APPEND; else a file in the maildir, as a
        // mail transfer agent delivers.
        bool throughDovecot;
    };
    const Case cases[] = {
        {"appended through Dovecot", Security::Plain, true},
        {"delivered into the maildir", Security::Plain, false},
        {"appended through Dovecot, over TLS", Security::Tls, true},
    };
    DovecotOptions tls;
    tls.tls = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DovecotServer server(tls);
        server.addMessages("INBOX", messages({"old"}));
        SessionOptions options = optionsFor(server, c.security);
        // The certificate is self-signed, so the TLS row could not connect without this. In the
        // plain rows no certificate comes into play.
        options.acceptedFingerprint = fingerprintOf(server);
        ImapSession session(options);
        ASSERT_TRUE(session.hasIdle());

        // An IDLE in which nothing happened must end with false. It also shows that a session can
        // go into IDLE again after it has left it.
        session.startIdle();
        EXPECT_FALSE(session.stopIdle());

        session.startIdle();
        // The session does not wait by itself: the caller polls this socket, so it can watch other
        // things at the same time, and then calls stopIdle to learn whether the mailbox changed.
        const int socket = session.idleSocket();
        ASSERT_GE(socket, 0);
        if (c.throughDovecot)
            server.deliverMessage("INBOX", message("new"));
        else
            server.addMessage("INBOX", message("new"));
        pollfd waiting{socket, POLLIN, 0};
        // Bounded only so that a server that never speaks does not hang the test.
        ASSERT_EQ(::poll(&waiting, 1, 30000), 1);
        EXPECT_TRUE(session.stopIdle());
        // The count goes from 1 to 2 without the mailbox being selected again, so stopIdle has to
        // take in what the server reported during the wait.
        EXPECT_EQ(session.mailbox().messageCount, 2u);
        // The old message has UID 1, so asking above 1 gives the new one alone.
        const std::vector<FetchedHeader> headers = session.fetchHeaders(1);
        ASSERT_EQ(headers.size(), 1u);
        EXPECT_EQ(headers[0].subject, "new");
    }
}

TEST_F(ImapSessionTest, MailThatCameBetweenTheFetchAndIdleEndsTheWait)
{
    // Dovecot tells of it in the next answer (here the NOOP before the move), or right after
    // IDLE's go-ahead, where both came in one read: either way the socket says nothing more.
    for (const bool movedFirst : {false, true}) {
        SCOPED_TRACE(movedFirst ? "told in the move's answer" : "told at the start of IDLE");
        DovecotServer server;
        server.addMessages("INBOX", messages({"old"}));
        ImapSession session(optionsFor(server));
        const std::vector<FetchedHeader> judged = session.fetchHeaders(0);
        ASSERT_EQ(judged.size(), 1u);
        // The message comes after the fetch and before IDLE, so the session has not seen it, and
        // the server may report it before anyone waits on the socket.
        server.addMessage("INBOX", message("new"));
        if (movedFirst) {
            ASSERT_EQ(session.moveToTrash(judged).moved.size(), 1u);
        }

        session.startIdle();
        // This has to be asked before polling. Once the session has read the news into its own
        // buffer, the socket has nothing left to report, and a poll alone would wait until its
        // limit.
        const bool atOnce = session.changeWaiting();
        pollfd waiting{session.idleSocket(), POLLIN, 0};
        // Bounded only so that a wait that never ends does not hang the test.
        EXPECT_TRUE(atOnce || ::poll(&waiting, 1, 10000) == 1) << "nothing ended the wait";
        // The answer must be true whichever way the news came, even when it was read before IDLE
        // began.
        EXPECT_TRUE(session.stopIdle());

        // Once the next fetch has read it, the next wait waits.
        const std::vector<FetchedHeader> next = session.fetchHeaders(judged[0].uid);
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(next[0].subject, "new");
        // The change has been dealt with by the fetch. If it were still counted as waiting, a
        // caller that loops over fetch and wait would never rest.
        session.startIdle();
        EXPECT_FALSE(session.changeWaiting());
        EXPECT_FALSE(session.stopIdle());
    }
}

TEST_F(ImapSessionTest, TenThousandMessagesAllComeEachOnce)
{
    DovecotServer server;
    std::vector<std::string> inbox;
    for (int n = 1; n <= 10000; ++n)
        inbox.push_back(message("message " + std::to_string(n), "Sender " + std::to_string(n) + " <s@example.org>"));
    server.addMessages("INBOX", inbox);
    ImapSession session(optionsFor(server));
    EXPECT_EQ(session.mailbox().messageCount, 10000u);
    const std::vector<FetchedHeader> headers = session.fetchHeaders(0);
    ASSERT_EQ(headers.size(), 10000u);
    for (std::size_t n = 0; n < headers.size(); ++n) {
        // Index 0 belongs to UID 10000 and index 9999 to UID 1. Together with the size, an exact
        // match at each index rules out gaps, repeats and a wrong order.
        const std::uint32_t uid = static_cast<std::uint32_t>(10000 - n);
        // An assertion that ends the test is used here, so one shifted entry gives a single
        // message and not thousands.
        ASSERT_EQ(headers[n].uid, uid);
        ASSERT_EQ(headers[n].subject, "message " + std::to_string(uid));
        ASSERT_EQ(headers[n].from, "Sender " + std::to_string(uid) + " <s@example.org>");
    }
    // Above 9990 are the UIDs 9991 to 10000, which makes 10.
    EXPECT_EQ(session.fetchHeaders(9990).size(), 10u);
}

TEST_F(ImapSessionTest, SelfSignedCertificateIsRefusedUntilItsFingerprintIsAccepted)
{
    DovecotOptions tls;
    tls.tls = true;
    // The check has to work on both ways into TLS: from the first byte, and after a plain start.
    for (const Security security : {Security::Tls, Security::StartTls}) {
        SCOPED_TRACE(security == Security::Tls ? "TLS" : "STARTTLS");
        DovecotServer server(tls);
        server.addMessages("INBOX", messages({"over TLS"}));
        const std::string fingerprint = fingerprintOf(server);
        SessionOptions options = optionsFor(server, security);
        try {
            ImapSession refused(options);
            FAIL() << "a self-signed certificate was trusted";
        } catch (const UntrustedCertificate& error) {
            // UntrustedCertificate carries the fingerprint apart from the text, so a caller can
            // show it and offer to accept it without taking the message to pieces.
            EXPECT_EQ(error.failure(), ImapFailure::Certificate);
            EXPECT_EQ(error.fingerprint(), fingerprint);
            EXPECT_NE(std::string(error.what()).find(fingerprint), std::string::npos) << error.what();
            // The port has to be the one that was used, which for TLS differs from the plain port
            // that serverName takes by default.
            EXPECT_NE(std::string(error.what()).find(serverName(server, options.address.port)), std::string::npos)
                << error.what();
            // One full stop between the reason and what follows it.
            EXPECT_EQ(std::string(error.what()).find(". ."), std::string::npos) << error.what();
        }
        EXPECT_FALSE(loggedIn(server)) << "the password went to an untrusted server";

        // This is the same value the error reported, so what a user is shown can be stored and
        // given back as it is.
        options.acceptedFingerprint = fingerprint;
        ImapSession accepted(options);
        EXPECT_EQ(accepted.fetchHeaders(0).at(0).subject, "over TLS");
        EXPECT_TRUE(logsLoginSoon(server));

        // Another server at the same place, with a certificate of its own.
        DovecotServer replaced(tls);
        options.address.port = security == Security::Tls ? replaced.tlsPort() : replaced.port();
        try {
            ImapSession changed(options);
            FAIL() << "a changed certificate was accepted";
        } catch (const UntrustedCertificate& error) {
            // The error gives the new fingerprint, and its text names the accepted one as well, so
            // the user can see that the certificate has changed.
            EXPECT_EQ(error.fingerprint(), fingerprintOf(replaced));
            EXPECT_NE(error.fingerprint(), fingerprint);
            EXPECT_NE(std::string(error.what()).find(fingerprint), std::string::npos)
                << "the message should name the certificate accepted before: " << error.what();
        }
        EXPECT_FALSE(loggedIn(replaced));
    }
}

// Gives the server `password` for its user, written straight from the secret's pages.
void setServerPassword(const DovecotServer& server, const text::SecretText& password)
{
    // The line written has the form user:{PLAIN}password, in which the prefix tells Dovecot that
    // the password is stored unhashed.
    const std::string user = server.options().user + ":{PLAIN}";
    const int file = ::open(server.passwordFile().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(file, 0);
    // Three writes and not one joined string: joining would put a copy of the password into
    // ordinary memory, where the search of the test below would find it.
    EXPECT_EQ(::write(file, user.data(), user.size()), ssize_t(user.size()));
    EXPECT_EQ(::write(file, password.c_str(), password.size()), ssize_t(password.size()));
    EXPECT_EQ(::write(file, "\n", 1), 1);
    ::close(file);
}

// What a core dump of a hung run would show: the session hands the password to libetpan,
// which writes it into its stream's buffer for the login.
TEST_F(ImapSessionTest, AfterTheLoginThePasswordIsInNoMemoryACoreDumpHolds)
{
    if (const std::string why = test::memorySearchUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    DovecotOptions tls;
    tls.tls = true;
    struct Case {
        const char* what;
        Security security;
    };
    // Each way of connecting has its own path for the bytes of the login, so the search is made
    // for the three of them separately.
    for (const auto& [what, security] :
         {Case{"plain", Security::Plain}, Case{"STARTTLS", Security::StartTls}, Case{"TLS", Security::Tls}}) {
        SCOPED_TRACE(what);
        DovecotServer server(tls);
        server.addMessages("INBOX", messages({"hello"}));
        // A new secret for each round, so that something left over from an earlier round cannot be
        // taken for a find in this one.
        const text::SecretText password = test::randomSecret(32);
        ASSERT_EQ(password.size(), 32u);
        // The server's account has to get the secret before the session is opened, since the
        // options made from the server hold its configured password and are overwritten below.
        setServerPassword(server, password);
        {
            SessionOptions options = optionsFor(server, security);
            options.password = password;
            options.acceptedFingerprint = fingerprintOf(server);
            ImapSession session(options);
            // Right after the login, when the shorter commands since overwrote only the start
            // of what it wrote.
            EXPECT_EQ(test::placesOfEitherHalf(password.view()), std::vector<std::string>{});
            EXPECT_EQ(session.fetchHeaders(0).size(), 1u);
        }
        // A second look after the session and its options are gone finds copies made while
        // closing. The secret itself is still alive here, so its own pages must not turn up in the
        // search.
        EXPECT_EQ(test::placesOfEitherHalf(password.view()), std::vector<std::string>{});
    }
}

TEST_F(ImapSessionTest, TlsTheServerDoesNotSpeakIsRefusedBeforeTheLogin)
{
    DovecotServer server; // no TLS at all, so no STARTTLS either
    struct Case {
        const char* what;
        Security security;
        std::string mentioned;
    };
    const Case cases[] = {
        {"STARTTLS the server does not offer", Security::StartTls, "STARTTLS"},
        {"TLS to a port without it", Security::Tls, "TLS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionOptions options = optionsFor(server, c.security);
        // Both rows go to the plain port. For the TLS row this is the point: something does listen
        // there, but it answers in plain text.
        options.address.port = server.port();
        const ImapError error = sessionFailureOf(options);
        EXPECT_EQ(error.failure(), ImapFailure::Tls) << error.what();
        EXPECT_NE(std::string(error.what()).find(c.mentioned), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(serverName(server)), std::string::npos) << error.what();
    }
    // The password must not have been sent in plain text as a way out when TLS could not be had.
    EXPECT_FALSE(loggedIn(server));
}

// Plays a server that offers STARTTLS and sends, in the same packet as its yes to STARTTLS, a
// line more in plain text, as someone between the client and the server could. It keeps what
// the client sent after that yes.
class StartTlsInjector {
public:
    // On return the port is known and already listening, so a client can connect at once. The
    // thread starts last, because serve reads listening_ as soon as it runs.
    StartTlsInjector()
    {
        const test::LoopbackListener listener = test::listenOnLoopback("STARTTLS injector", 1);
        listening_ = listener.socket;
        port_ = listener.port;
        thread_ = std::thread([this] { serve(); });
    }
    // The thread holds a pointer to this object, so a copy would share the socket and leave the
    // thread with the original.
    StartTlsInjector(const StartTlsInjector&) = delete;
    StartTlsInjector& operator=(const StartTlsInjector&) = delete;
    ~StartTlsInjector()
    {
        ::shutdown(listening_, SHUT_RDWR);
        // The shutdown before this ends an accept still waiting for a client that never came;
        // without it the join would not return. The socket is closed after the thread has ended,
        // so the number cannot be reused while the thread still needs it.
        thread_.join();
        ::close(listening_);
    }

    std::uint16_t port() const { return port_; }
    // What came after the yes, once the client has closed the connection.
    std::string afterYes()
    {
        // Waiting for the thread is what makes afterYes_ complete, and it lets the string be read
        // without a lock.
        thread_.join();
        // The destructor joins thread_ too, and joining a second time would throw, so an empty
        // thread takes the place of the one that has ended.
        thread_ = std::thread([] {});
        return afterYes_;
    }

private:
    void serve()
    {
        const int client = ::accept(listening_, nullptr, nullptr);
        if (client < 0)
            return;
        // LOGINDISABLED tells the client that it may not log in before TLS, so STARTTLS is the way
        // on.
        send(client, "* OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED] ready\r\n");
        std::string received;
        bool saidYes = false;
        char buffer[4096];
        pollfd waiting{client, POLLIN, 0};
        // Bounded so that a client that hangs does not hang the test.
        while (::poll(&waiting, 1, 10000) == 1) {
            const ssize_t got = ::read(client, buffer, sizeof buffer);
            if (got <= 0)
                break;
            // After the yes the bytes are just recorded, not read as commands: a TLS handshake is
            // binary and has no lines to look for.
            if (saidYes) {
                afterYes_.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            received.append(buffer, static_cast<std::size_t>(got));
            // One read may bring half a command or several. Complete lines are taken off the
            // front, and what is left waits in received for the next read.
            for (std::size_t end = received.find("\r\n"); end != std::string::npos; end = received.find("\r\n")) {
                const std::string line = received.substr(0, end);
                received.erase(0, end + 2);
                // An answer has to repeat the tag of its command: for "1 CAPABILITY" the tag is
                // "1", and the client looks for "1 OK".
                const std::string tag = line.substr(0, line.find(' '));
                if (line.ends_with(" CAPABILITY")) {
                    send(client, "* CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED\r\n" + tag + " OK done\r\n");
                } else if (line.ends_with(" STARTTLS")) {
                    // Both lines go out in one write, so the client can get the second one
                    // together with the yes, while it is still reading plain text.
                    send(client, tag + " OK begin TLS now\r\n* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] injected\r\n");
                    saidYes = true;
                    afterYes_.append(received);
                } else {
                    send(client, tag + " BAD unexpected\r\n");
                }
            }
        }
        ::close(client);
    }

    // The result of write is dropped on purpose. Some compilers warn about that in spite of a cast
    // to void, and the "!" makes it a used value.
    static void send(int client, const std::string& text) { (void)!::write(client, text.data(), text.size()); }

    int listening_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::string afterYes_;
};

TEST(ImapSessionStartTls, PlainTextAfterTheYesToStartTlsIsRefused)
{
    StartTlsInjector server;
    SessionOptions options;
    options.address = {Security::StartTls, "tester", "127.0.0.1", server.port(), "INBOX"};
    options.password = "secret";
    const ImapError error = sessionFailureOf(options);
    EXPECT_EQ(error.failure(), ImapFailure::Tls) << error.what();
    EXPECT_NE(std::string(error.what()).find("before TLS began"), std::string::npos) << error.what();
    // Not even a TLS handshake over a connection someone may be tampering with.
    EXPECT_EQ(server.afterYes(), "");
}

} // namespace
} // namespace quellix::imap
