// SPDX-License-Identifier: GPL-3.0-or-later
// quellix-rules imap-check against a real Dovecot on 127.0.0.1.
#include "rules/rule_file.h"
#include "support/bounded_call.h"
#include "support/cutting_relay.h"
#include "support/dovecot_server.h"
#include "support/file_bytes.h"
#include "support/openssl_fingerprint.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "tool/rules_tool_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quellix::tool {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A message as a mail server keeps it.
std::string mail(const std::string& from, const std::string& subject)
{
    // Header lines end in CRLF and an empty line separates them from the body. The text is the
    // same on each call, so tests can compare whole messages with what the server holds.
    return "From: " + from + "\r\nTo: tester@example.org\r\nSubject: " + subject +
           "\r\nDate: Wed, 16 Dec 2026 08:00:00 +0000\r\n\r\nHello.\r\n";
}

// What the tests' mailbox holds, oldest (UID 1) first: a friend's mail, spam found by its
// title, a message no rule knows, and spam found by its sender. The encoded words, the folding
// and the '&' are there so that rules written as a webmail page shows them match.
const std::vector<std::string> kMails = {
    mail("Ann Lee <ann@example.org>", "Lunch"),
    mail("=?utf-8?Q?Pharma_=26_Co?= <deals@pharma.example>", "=?utf-8?Q?Cheap_PILLS_=E2=82=AC5?="),
    mail("bob@example.org", "Tom & Jerry\r\n tonight"),
    mail("\"Tom & Jerry\" <tj@example.org>", "=?iso-8859-1?Q?Caf=E9?="),
};

// Gives each test a folder with three rule files and a password in the environment. The server is
// started by the test itself, since some need TLS or a mailbox of their own; url() and
// serverName() may be used only after that.
class ImapCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // On a machine where Dovecot cannot be used the tests are skipped, not failed. The macro
        // returns from SetUp, and the test's body is then not run.
        if (const std::string why = test::DovecotServer::unavailable(); !why.empty())
            GTEST_SKIP() << why;
        // Both words occur in the title of UID 2, so the rule named in the output tells which of
        // two matches was chosen.
        writeRuleFile({{"cheap", false}, {"pills", false}}, rules.file("spam_list.dat"));
        writeRuleFile({{"Ann Lee", true}}, rules.file("friends.dat"));
        // Written with "&amp;", as a webmail page's source has it, while the mail's From holds a
        // plain '&'.
        writeRuleFile({{"Tom &amp; Jerry", true}}, rules.file("not_friends.dat"));
    }

    // Starts the server with the tests' mailbox in its INBOX.
    test::DovecotServer& startServer(test::DovecotOptions options = {})
    {
        // Emplacing again would end a server already running and start one with a new mailbox.
        server.emplace(std::move(options));
        server->addMessages("INBOX", kMails);
        return *server;
    }

    // The host carries the server's actual port, so the address is valid only for the server now
    // running.
    std::string url(const std::string& mailbox = "INBOX") const
    {
        return "imap://tester@" + serverName() + "/" + mailbox;
    }

    // How the messages name the server.
    std::string serverName() const { return "127.0.0.1:" + std::to_string(server->port()); }

    test::TempFolder rules;
    std::optional<test::DovecotServer> server;
    // Most tests are not about the password, so it is set here; those that are set the variable
    // again in a narrower scope.
    test::ScopedEnvironment passwordVariable{"QUELLIX_IMAP_PASSWORD", "secret"};
    // Unset, so that a fingerprint in the developer's environment cannot make the tool accept a
    // certificate it should refuse.
    test::ScopedEnvironment fingerprintVariable{"QUELLIX_IMAP_FINGERPRINT", nullptr};
};

TEST_F(ImapCheckTest, JudgesEveryMessageNewestFirstAsAPageLoadOrRunDoes)
{
    startServer();
    struct Case {
        std::vector<std::string> options;
        const char* spamTitleRule; // a page load names the first partial match, "Run" the last
    };
    for (const Case& c :
         {Case{{}, " Rule: spam_list=cheap partial match"}, Case{{"--run"}, " Rule: spam_list=pills partial match"}}) {
        std::vector<std::string> args = {"imap-check"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {rules.path(), url()});
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // Shows the normalising too: the Latin-1 byte E9 comes out as UTF-8 C3 A9, the folded
        // title of UID 3 is joined by one space, and '&' is printed as "&amp;". The literal is
        // split before the "5" because a hex escape takes every hex digit that follows, and
        // "\xAC5" would be one escape.
        EXPECT_EQ(
            run.out,
            "4\tspam\tTom &amp; Jerry\tcaf\xC3\xA9\t Rule: Not_Friend_list=Tom &amp; Jerry perfect match\ttj@example.org\n"
            "3\tunknown\tbob@example.org\ttom &amp; jerry tonight\t\tbob@example.org\n"
            "2\tspam\tPharma &amp; Co\tcheap pills \xE2\x82\xAC"
            "5\t" +
                std::string(c.spamTitleRule) +
                "\tdeals@pharma.example\n"
                "1\tnot-spam\tAnn Lee\tlunch\t Rule: Friends_list=Ann Lee perfect match\tann@example.org\n");
    }
    // Judging reads and changes nothing.
    EXPECT_EQ(server->messages("INBOX").size(), kMails.size());
}

// A sender rule holding '@' reads From's address, printed last; the name rules and the stages
// stay as they were.
TEST_F(ImapCheckTest, AddressAndDomainRulesReadTheFromAddress)
{
    startServer();
    // Replaces the "Ann Lee" rule of SetUp, so UID 1 can now be a friend only by its address.
    writeRuleFile({{"@example.org", true}}, rules.file("friends.dat"));
    const ToolRun run = runTool({"imap-check", rules.path(), url()});
    EXPECT_EQ(run.status, 0) << run.err;
    // UID 3 turns from unknown to not-spam. UID 4 is at example.org as well but stays spam: the
    // rule of the not-friends list on its name decides before the new friend rule can.
    EXPECT_EQ(run.out,
              "4\tspam\tTom &amp; Jerry\tcaf\xC3\xA9\t Rule: Not_Friend_list=Tom &amp; Jerry perfect match"
              "\ttj@example.org\n"
              "3\tnot-spam\tbob@example.org\ttom &amp; jerry tonight\t Rule: Friends_list=@example.org perfect "
              "match\tbob@example.org\n"
              "2\tspam\tPharma &amp; Co\tcheap pills \xE2\x82\xAC"
              "5\t Rule: spam_list=cheap partial match"
              "\tdeals@pharma.example\n"
              "1\tnot-spam\tAnn Lee\tlunch\t Rule: Friends_list=@example.org perfect match\tann@example.org\n");
}

TEST_F(ImapCheckTest, DeleteMovesExactlyTheSpamToTheTrash)
{
    startServer();
    const ToolRun run = runTool({"imap-check", "--delete", rules.path(), url()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "quellix-rules: moved 2 spam messages to \"Trash\"\n");
    // The Trash holds UID 4 before UID 2, the order in which they were judged. Comparing whole
    // messages shows that their content came through unchanged.
    EXPECT_EQ(server->messages("Trash"), (std::vector<std::string>{kMails[3], kMails[1]}));
    EXPECT_EQ(server->messages("INBOX"), (std::vector<std::string>{kMails[0], kMails[2]}));

    // Nothing is left to move the second time.
    const ToolRun again = runTool({"imap-check", "--delete", rules.path(), url()});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "quellix-rules: no spam to move to the Trash\n");
    // The remaining messages keep UIDs 3 and 1: IMAP does not renumber UIDs when other messages
    // leave the mailbox.
    EXPECT_EQ(again.out, "3\tunknown\tbob@example.org\ttom &amp; jerry tonight\t\tbob@example.org\n"
                         "1\tnot-spam\tAnn Lee\tlunch\t Rule: Friends_list=Ann Lee perfect match\tann@example.org\n");
    EXPECT_EQ(server->messages("Trash").size(), 2u);
}

TEST_F(ImapCheckTest, DeleteOnAConnectionCutInTheFetchAnswerFailsAtOnceNamingTheServerAndMovesNothing)
{
    startServer();
    // Taken before any run, so the comparison at the end covers all the cuts together.
    const std::vector<std::string> mailbox = server->messages("INBOX");
    std::string answer;
    {
        // A first run through a relay that never cuts records the server's answer to the fetch,
        // from which the cutting points are worked out. It runs without --delete, so the mailbox
        // stays as it was.
        const test::CuttingRelay relay(server->port(), "UID FETCH", test::CuttingRelay::kNever);
        const std::string through = "imap://tester@127.0.0.1:" + std::to_string(relay.port()) + "/INBOX";
        ASSERT_EQ(runTool({"imap-check", rules.path(), through}).status, 0);
        answer = relay.answer();
    }
    // "}\r\n" ends the announcement of a literal, so three bytes further its content begins.
    const std::size_t literalStart = answer.find("}\r\n") + 3;
    // The first cut lies ten bytes into the literal and must fall inside the answer, or the relay
    // would have nothing to cut.
    ASSERT_LT(literalStart + 10, answer.size()) << answer;
    // Inside the first literal, mid-answer, and just before the tagged OK.
    for (const std::size_t cut : {literalStart + 10, answer.size() / 2, answer.rfind("\r\n", answer.size() - 3) + 2}) {
        // The last cut skips the final line end: in an answer of 100 bytes that CRLF is at 98, the
        // backward search starts at 97 and finds the one before it, and adding 2 gives the start
        // of the tagged line. There every message has arrived and only the confirmation is
        // lacking.
        SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(answer.size()) + " bytes");
        const test::CuttingRelay relay(server->port(), "UID FETCH", cut);
        const std::string relayName = "127.0.0.1:" + std::to_string(relay.port());
        // Declared outside the call because the lambda fills it and the checks below read it.
        ToolRun run{};
        const auto took = test::boundedCall(std::chrono::seconds(60), [&] {
            run = runTool({"imap-check", "--delete", rules.path(), "imap://tester@" + relayName + "/INBOX"});
        });
        EXPECT_EQ(run.status, 2) << run.err;
        // The message has to name the address the user gave, which is the relay's, not that of the
        // server behind it.
        EXPECT_THAT(run.err, HasSubstr(relayName));
        // Shows that the failure came from the cut and not from something earlier, such as the
        // login.
        EXPECT_EQ(relay.cuts(), 1);
        // At the end of the stream, not after the session's 30 s timeout.
        EXPECT_LT(took, std::chrono::seconds(10));
    }
    // Nothing may be moved on the strength of a partial answer, even where it already held spam.
    EXPECT_EQ(server->messages("INBOX"), mailbox);
    EXPECT_TRUE(server->messages("Trash").empty());
}

TEST_F(ImapCheckTest, TakesThePasswordFromTheEnvironmentElseTheFirstInputLine)
{
    startServer();
    struct Case {
        const char* what;
        const char* environment; // nullptr: not set
        std::string input;
        bool loggedIn;
    };
    // The second row proves the order: with "wrong" waiting on the input, the login succeeds only
    // if the environment's value is used. In the third, the line "more" must not become part of
    // the password.
    const Case cases[] = {
        {"the environment's", "secret", "", true},
        {"the environment's before the input's", "secret", "wrong\n", true},
        {"the first input line's", nullptr, "secret\nmore\n", true},
        {"a line edited on Windows", nullptr, "secret\r\n", true},
        {"a last line without its end", nullptr, "secret", true},
        {"an empty variable is none", "", "secret\n", true},
        {"a wrong one", nullptr, "wrong\n", false},
    };
    for (const Case& c : cases) {
        // Overrides the fixture's value for this round; with nullptr the variable is unset and the
        // input has to supply the password.
        test::ScopedEnvironment variable("QUELLIX_IMAP_PASSWORD", c.environment);
        const ToolRun run = runTool({"imap-check", rules.path(), url()}, c.input);
        EXPECT_EQ(run.status, c.loggedIn ? 0 : 2) << c.what << ": " << run.err;
        if (!c.loggedIn) {
            EXPECT_EQ(run.out, "") << c.what;
            EXPECT_THAT(run.err, HasSubstr("quellix-rules: ")) << c.what;
            EXPECT_THAT(run.err, HasSubstr(serverName())) << c.what;
        }
        // The password is never printed.
        for (const char* secret : {"secret", "wrong"}) {
            // Both words are looked for in every round, so a value that was read but not used
            // would be noticed as well.
            EXPECT_THAT(run.out, Not(HasSubstr(secret))) << c.what;
            EXPECT_THAT(run.err, Not(HasSubstr(secret))) << c.what;
        }
    }
}

TEST_F(ImapCheckTest, WithoutAPasswordNothingIsSent)
{
    startServer();
    // An input without any line and one whose first line is empty are told apart by their
    // messages. "\r\n" belongs to the second kind, as the carriage return is part of the line end.
    for (const std::string input : {"", "\n", "\r\n"}) {
        test::ScopedEnvironment variable("QUELLIX_IMAP_PASSWORD", nullptr);
        const ToolRun run = runTool({"imap-check", rules.path(), url()}, input);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err,
                    HasSubstr(input.empty() ? "no password: set QUELLIX_IMAP_PASSWORD"
                                            : "the password on the first line of the standard input is empty"));
    }
    // The tool has to give up before the server receives any command from it.
    EXPECT_EQ(server->clientCommands(), "");
}

TEST_F(ImapCheckTest, EveryFailureOfTheServerExitsTwoNamingIt)
{
    startServer();
    struct Case {
        const char* what;
        std::string url;
    };
    // Built by hand because url() always names the user tester.
    const std::string unknownUser = "imap://nobody@" + serverName() + "/INBOX";
    const Case cases[] = {
        {"a mailbox that does not exist", url("No such box")},
        {"a user the server does not know", unknownUser},
        {"TLS to a port that speaks none", "imaps://tester@" + serverName() + "/INBOX"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool({"imap-check", rules.path(), c.url});
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_THAT(run.err, HasSubstr("quellix-rules: ")) << c.what;
        EXPECT_THAT(run.err, HasSubstr(serverName())) << c.what;
        // The command line was correct, so the usage text would send the user looking in the wrong
        // place.
        EXPECT_THAT(run.err, Not(HasSubstr("usage:"))) << c.what;
    }

    // A server that is gone cannot be reached.
    server->kill();
    // The server object still knows its port after the kill, so url() gives the address where
    // nothing listens any more.
    const ToolRun unreachable = runTool({"imap-check", rules.path(), url()});
    EXPECT_EQ(unreachable.status, 2);
    EXPECT_THAT(unreachable.err, HasSubstr(serverName()));
}

TEST_F(ImapCheckTest, RefusesAnUntrustedCertificateUnlessItsFingerprintIsGiven)
{
    startServer({.tls = true});
    // Worked out from the server's certificate file, not taken from the tool's message, so the
    // tool's own calculation is checked too.
    const std::string fingerprint = test::opensslFingerprint(server->certificateFile());
    // An empty fingerprint would weaken the check of the message below, since a substring match
    // would then no longer require the real value.
    ASSERT_FALSE(fingerprint.empty());
    // TLS has a port of its own, so url(), which names the plain one, does not serve here.
    const std::string tlsUrl = "imaps://tester@127.0.0.1:" + std::to_string(server->tlsPort()) + "/INBOX";

    const ToolRun refused = runTool({"imap-check", rules.path(), tlsUrl});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_THAT(refused.err, HasSubstr("127.0.0.1:" + std::to_string(server->tlsPort())));
    // The newline right after the value makes sure that the whole fingerprint is printed, with
    // nothing following it that a user might copy along.
    EXPECT_THAT(refused.err,
                HasSubstr("To accept this certificate, set QUELLIX_IMAP_FINGERPRINT=" + fingerprint + "\n"));
    // The password was not sent: no command after the login reached the server.
    EXPECT_EQ(server->clientCommands(), "");

    // Uses exactly the value the refusal suggested, so following the tool's advice is shown to
    // work.
    test::ScopedEnvironment accepted("QUELLIX_IMAP_FINGERPRINT", fingerprint.c_str());
    const ToolRun run = runTool({"imap-check", rules.path(), tlsUrl});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("1\tnot-spam\tAnn Lee\tlunch\t"));
}

TEST_F(ImapCheckTest, ControlBytesOfAFromNameArePrintedEscaped)
{
    struct Case {
        const char* encoded; // the byte in the From name's encoded word
        const char* printed;
    };
    // Tab and line ends matter for the format itself: a raw tab would add a column and a raw line
    // end would split the record. The others could act on the terminal that shows the output.
    const Case cases[] = {
        {"=01", "\\x01"}, {"=07", "\\x07"}, {"=08", "\\x08"}, {"=0B", "\\x0B"}, {"=0C", "\\x0C"},
        {"=1B", "\\x1B"}, {"=7F", "\\x7F"}, {"=09", "\\t"},   {"=0D", "\\r"},   {"=0A", "\\n"},
    };
    // Starts without the usual mails, so the message for cases[0] gets UID 1 and each later one
    // the next number.
    server.emplace();
    for (const Case& c : cases)
        server->addMessage("INBOX", mail("=?utf-8?Q?Ann" + std::string(c.encoded) + "Lee?= <ann@example.org>", "Hi"));
    const ToolRun run = runTool({"imap-check", rules.path(), url()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string expected;
    // Counts down because the newest message is printed first; n is the UID and n - 1 the index.
    // The first line, n = 10, belongs to "=0A" and reads "Ann\nLee" with the escape spelled out.
    // Ending at n > 0 avoids stepping an unsigned index below zero.
    for (std::size_t n = std::size(cases); n > 0; --n)
        expected += std::to_string(n) + "\tunknown\tAnn" + cases[n - 1].printed + "Lee\thi\t\tann@example.org\n";
    EXPECT_EQ(run.out, expected);
}

// The program itself reads the password from its standard input.
TEST_F(ImapCheckTest, TheProgramReadsThePasswordFromItsInput)
{
    startServer();
    // The fixture's password would otherwise be used and the input never tried.
    test::ScopedEnvironment variable("QUELLIX_IMAP_PASSWORD", nullptr);
    const std::string output = rules.file("out.txt");
    // printf receives a backslash and an 'n' and makes the newline itself. The shell reports the
    // status of the last command of a pipeline, which is the tool's.
    const std::string command = "printf 'secret\\n' | " + std::string(QUELLIX_RULES_BINARY) + " imap-check '" +
                                rules.path() + "' '" + url() + "' > '" + output + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_THAT(test::readFileBytes(output), HasSubstr("1\tnot-spam\tAnn Lee\tlunch\t"));
}

// One run of the program on a terminal of its own (a pseudo-terminal), as a user at it sees it.
class TerminalRun {
public:
    // forkpty gives the child a session of its own, with the new terminal as controlling terminal
    // and as its three standard streams. A typed Ctrl-C therefore reaches it as a signal, and the
    // test reads and types through terminal_.
    explicit TerminalRun(const std::vector<std::string>& args)
    {
        pid_ = ::forkpty(&terminal_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            std::vector<char*> argv{const_cast<char*>(QUELLIX_RULES_BINARY)};
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            // The variable is removed after this, in the child alone: the tool must ask for the
            // password, while the test's own environment stays as it is.
            argv.push_back(nullptr);
            ::unsetenv("QUELLIX_IMAP_PASSWORD");
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~TerminalRun()
    {
        // A negative status_ means that the program has not been reaped yet, as when an assertion
        // ended the test early. A reaped pid must not be signalled, since it may have been given
        // to another process.
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (terminal_ >= 0)
            ::close(terminal_);
    }
    // A copy would close the terminal and kill the program a second time.
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    // False when forkpty failed; the tests check this before typing or sending a signal.
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads what the terminal shows until it shows `text` (true) or the program closed it or
    // a minute passed (false).
    bool waitFor(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Looks through everything shown so far, so text that came in an earlier read is found
        // without waiting again.
        while (shown_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !readSome(deadline))
                return false;
        }
        return true;
    }
    // Reads to the end of the program, and how it ended (waitpid's status).
    int waitForEnd()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Emptying the terminal first keeps the program from blocking on output nobody reads, and
        // makes shown() complete for the checks afterwards.
        while (std::chrono::steady_clock::now() < deadline && readSome(deadline)) {
        }
        int status = 0;
        // Storing the status also tells the destructor that the program has been reaped.
        if (::waitpid(pid_, &status, 0) == pid_)
            status_ = status;
        return status_;
    }
    void type(const std::string& keys)
    {
        // Expects the terminal to take all the keys in one write. A fatal assertion is allowed
        // here because the function returns nothing.
        ASSERT_EQ(::write(terminal_, keys.data(), keys.size()), ssize_t(keys.size()));
    }
    // Whether the terminal echoes what is typed, as it stands now.
    bool echoes() const
    {
        // Asks through the test's end of the pseudo-terminal, which on Linux shows the settings
        // shared by both ends. That is why it can still be called after the program has ended. If
        // the call fails, the zeroed mode reads as no echo.
        termios mode{};
        EXPECT_EQ(::tcgetattr(terminal_, &mode), 0) << std::strerror(errno);
        return (mode.c_lflag & ECHO) != 0;
    }
    const std::string& shown() const { return shown_; }

private:
    // False once the program closed the terminal or the deadline passed.
    bool readSome(std::chrono::steady_clock::time_point deadline)
    {
        using std::chrono::milliseconds;
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waiting{terminal_, POLLIN, 0};
        // A negative timeout would make poll wait without limit, so an expired deadline is caught
        // before it.
        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char bytes[512];
        const ssize_t got = ::read(terminal_, bytes, sizeof bytes);
        if (got <= 0)
            return false; // EIO: the program closed its end
        shown_.append(bytes, static_cast<std::size_t>(got));
        return true;
    }

    int terminal_ = -1;
    pid_t pid_ = -1;
    // Stays -1 until waitForEnd() has reaped the program; real wait statuses are not negative.
    int status_ = -1;
    std::string shown_;
};

TEST_F(ImapCheckTest, OnATerminalThePasswordIsAskedForAndNotEchoed)
{
    startServer();
    TerminalRun run({"imap-check", rules.path(), url()});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.echoes());
    // The prompt names the host without its port, unlike the error messages.
    const std::string prompt = "Password for tester at 127.0.0.1: ";
    ASSERT_TRUE(run.waitFor(prompt)) << run.shown();
    // Checked once the prompt is visible, because a user may start typing at that moment: the echo
    // has to be off by then.
    EXPECT_FALSE(run.echoes());
    run.type("secret\n");
    const int status = run.waitForEnd();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.shown();
    EXPECT_THAT(run.shown(), HasSubstr("1\tnot-spam\tAnn Lee\tlunch\t"));
    // The terminal's own echo would appear in this text as well, so it covers both what the tool
    // prints and what the terminal repeats.
    EXPECT_THAT(run.shown(), Not(HasSubstr("secret")));
    // The setting belongs to the terminal and outlives the program; left off, the user's shell
    // would show nothing that is typed.
    EXPECT_TRUE(run.echoes());
}

TEST_F(ImapCheckTest, ATerminalInterruptedAtThePasswordEchoesAgain)
{
    startServer();
    struct Case {
        const char* what;
        int signal;
        std::function<void(TerminalRun&)> interrupt;
    };
    // "\x03" is the byte of Ctrl-C, which the terminal turns into SIGINT for its foreground
    // process. The characters before it are a half-typed password, which must not show up
    // afterwards. The two other signals come from outside and bypass the terminal.
    const Case cases[] = {
        {"Ctrl-C", SIGINT, [](TerminalRun& run) { run.type("sec\x03"); }},
        {"SIGTERM", SIGTERM, [](TerminalRun& run) { ::kill(run.pid(), SIGTERM); }},
        {"SIGHUP", SIGHUP, [](TerminalRun& run) { ::kill(run.pid(), SIGHUP); }},
    };
    for (const Case& c : cases) {
        TerminalRun run({"imap-check", rules.path(), url()});
        ASSERT_TRUE(run.started());
        // Interrupting before the prompt would prove nothing, as the echo might not have been
        // switched off yet.
        ASSERT_TRUE(run.waitFor("Password for ")) << c.what << ": " << run.shown();
        c.interrupt(run);
        const int status = run.waitForEnd();
        // It dies of the signal, as it would have without restoring the terminal.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.what << ": " << status;
        // Dying of the signal is not enough: the echo has to be restored first, by the tool
        // itself, as no shell does it here.
        EXPECT_TRUE(run.echoes()) << c.what;
        EXPECT_THAT(run.shown(), Not(HasSubstr("sec"))) << c.what;
    }
    // Nothing was sent: the program ended before its login.
    EXPECT_EQ(server->clientCommands(), "");
}

TEST(ImapCheckCommandLine, MalformedCommandsAndAddressesAreUsageErrors)
{
    test::TempFolder rules;
    // The folder holds a valid rule file, so the errors below come from the arguments and not from
    // the folder.
    writeRuleFile({{"pills", false}}, rules.file("spam_list.dat"));
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each row has one mistake in an otherwise usable command. Port 0 is a number, but not one
    // that can be connected to.
    const Case cases[] = {
        {{"imap-check"}, "imap-check: FOLDER is missing"},
        {{"imap-check", rules.path()}, "imap-check: URL is missing"},
        {{"imap-check", "--lenient", rules.path(), "imaps://a@b/INBOX"}, "imap-check: unknown option \"--lenient\""},
        {{"imap-check", rules.path(), "imaps://a@b/INBOX", "x"}, "imap-check: unexpected argument \"x\""},
        {{"imap-check", rules.path(), "https://a@b/INBOX"}, "imap-check: \"https://a@b/INBOX\" is no mail account"},
        {{"imap-check", rules.path(), "imaps://b/INBOX"}, "imap-check: the address names no user"},
        {{"imap-check", rules.path(), "imaps://a:pw@b/INBOX"}, "imap-check: the address holds a password"},
        {{"imap-check", rules.path(), "imap://a@mail.example.org:0/INBOX"}, "imap-check: the port \"0\""},
    };
    for (const Case& c : cases) {
        // A password is offered on the input, so a lack of one cannot be what stops the command.
        const ToolRun run = runTool(c.args, "secret\n");
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, HasSubstr("quellix-rules: " + std::string(c.message))) << run.err;
        // Here the command line itself is wrong, so the usage is shown, unlike for failures of the
        // server, which share exit status 2.
        EXPECT_THAT(run.err, HasSubstr("usage:")) << c.message;
        // The password is read only for a command that can be carried out.
        EXPECT_THAT(run.err, Not(HasSubstr("password on the first line")));
    }
}

TEST(ImapCheckCommandLine, NeedsAFolderHoldingARuleFileBeforeAnyPassword)
{
    test::TempFolder empty;
    // With no password available, a tool that looked for it first would complain about that and
    // not about the folder, which is what the last check rules out.
    test::ScopedEnvironment variable("QUELLIX_IMAP_PASSWORD", nullptr);
    const ToolRun run = runTool({"imap-check", empty.path(), "imaps://ann@mail.example.org/INBOX"});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("holds none of the rule files"));
    EXPECT_THAT(run.err, Not(HasSubstr("password")));
}

} // namespace
} // namespace quellix::tool
