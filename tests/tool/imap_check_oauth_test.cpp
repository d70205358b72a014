// SPDX-License-Identifier: GPL-3.0-or-later
// quellix-rules imap-check signing in with OAuth 2.0: through a provider whose file points at a
// real Glewlwyd, the test playing the user's browser, and with a token from the environment,
// against a real Dovecot that asks Glewlwyd about the token.
#include "rules/rule_file.h"
#include "support/descriptor_reading.h"
#include "support/dovecot_server.h"
#include "support/file_contents.h"
#include "support/glewlwyd_server.h"
#include "support/glewlwyd_tokens.h"
#include "support/loopback_http.h"
#include "support/loopback_port.h"
#include "support/oauth_servers_test.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "tool/rules_tool_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quellix::tool {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The real program, run to its end with its standard error readable on the way.
class RunningTool {
public:
    // Starts the program with both outputs on pipes and returns while it still runs, so a test can
    // answer a prompt before calling finish(). The pipes are close-on-exec, but the copies dup2
    // makes are not, so the program keeps just its standard descriptors.
    explicit RunningTool(const std::vector<std::string>& args)
    {
        int outPipe[2];
        int errPipe[2];
        if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipes for the tool");
        // Built before the fork, so the child goes straight on to redirecting and execv without
        // allocating. The pointers borrow from `args`, which outlives the constructor; the casts
        // exist because execv takes pointers to non-const characters.
        std::vector<char*> argv{const_cast<char*>(QUELLIX_RULES_BINARY)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        child_ = ::fork();
        // The child never returns into the test: either execv replaces it or it leaves with 127,
        // which finish() then reports as the exit status.
        if (child_ == 0) {
            ::dup2(::open("/dev/null", O_RDONLY | O_CLOEXEC), STDIN_FILENO);
            ::dup2(outPipe[1], STDOUT_FILENO);
            ::dup2(errPipe[1], STDERR_FILENO);
            ::execv(QUELLIX_RULES_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        // Only the reading ends are kept. Had the parent held on to a writing end, the read would
        // never report the end of the output, and finish() would run to its deadline.
        out_ = outPipe[0];
        err_ = errPipe[0];
    }
    // The object owns a process and two descriptors; a copy would kill and close them twice.
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;
    ~RunningTool()
    {
        // A test that stops at a failed assertion never reaches finish(), so the program is killed
        // and reaped here. After finish() the pid is already reaped and may belong to another
        // process, so it must not be signalled.
        if (child_ > 0 && !exited_) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        ::close(out_);
        ::close(err_);
    }

    // The first line of the standard error holding `text`, once it came within `limit`;
    // empty when none did.
    std::string errorLineWith(const std::string& text, std::chrono::seconds limit)
    {
        // One deadline covers the whole search, so a program that keeps writing other lines cannot
        // extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            for (std::size_t start = 0, end; (end = err.find('\n', start)) != std::string::npos; start = end + 1)
                if (const std::string line = err.substr(start, end - start); line.find(text) != std::string::npos)
                    return line;
            // Nothing more will come, or the time is up. A last line without a newline counts as
            // not found.
            if (!readSome(deadline))
                return {};
        }
    }

    // Waits for the end, killing the program after `limit`: its exit status, or -1.
    int finish(std::chrono::seconds limit)
    {
        // Both outputs are drained before waiting for the process, because a program blocked on a
        // full pipe would never exit. What is read here also completes `out` and `err` for the
        // checks that follow.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (readSome(deadline)) {
        }
        if (::waitpid(child_, &status_, WNOHANG) == 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, &status_, 0);
        }
        // From here on the destructor leaves the pid alone.
        exited_ = true;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

    // Both texts grow with each read, whichever method caused it. `err` may be looked at while the
    // program runs; `out` is complete only after finish().
    std::string out;
    std::string err;

private:
    // Reads what either output has; false once both ended or the deadline passed.
    bool readSome(std::chrono::steady_clock::time_point deadline)
    {
        pollfd outputs[] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        // The flags count as 0 or 1, so a sum of 0 means that both streams have ended.
        if (outputOpen_[0] + outputOpen_[1] == 0)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        // The check for remaining time has to come before poll, which takes a negative timeout as
        // "wait for ever". A timeout and a poll error both end the reading.
        if (left.count() <= 0 || ::poll(outputs, 2, static_cast<int>(left.count())) <= 0)
            return false;
        for (int n = 0; n < 2; ++n) {
            // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and the
            // read below is what turns that into the end of the stream.
            if (!outputOpen_[n] || outputs[n].revents == 0)
                continue;
            char bytes[4096];
            // One read for each ready output, so it does not block; a longer text is collected
            // over several calls.
            const ssize_t got = ::read(outputs[n].fd, bytes, sizeof bytes);
            if (got <= 0) {
                outputOpen_[n] = false;
                outputs[n].fd = -1;
            } else {
                (n == 0 ? out : err).append(bytes, static_cast<std::size_t>(got));
            }
        }
        // True also when this call only noticed an end. The next call then finds both flags down
        // and returns false.
        return true;
    }

    pid_t child_ = -1;
    int out_ = -1;
    int err_ = -1;
    // Same order as the poll array: 0 is the standard output, 1 the standard error.
    bool outputOpen_[2] = {true, true};
    bool exited_ = false;
    int status_ = 0;
};

// The mailbox: a friend's mail (UID 1) and spam by its title (UID 2).
const std::vector<std::string> kMails = {
    "From: Ann Lee <ann@example.org>\r\nSubject: Lunch\r\n\r\nHello.\r\n",
    "From: deals@pharma.example\r\nSubject: Cheap pills\r\n\r\nBuy.\r\n",
};
// Newest first, with tabs between UID, verdict, sender, title in lower case, rule and address. UID
// 2 has no display name, so its address stands in the sender's column too. "cheap" is only a part
// of its title, hence the partial match, while "Ann Lee" is the whole name.
const std::string kVerdicts =
    "2\tspam\tdeals@pharma.example\tcheap pills\t Rule: spam_list=cheap partial match\tdeals@pharma.example\n"
    "1\tnot-spam\tAnn Lee\tlunch\t Rule: Friends_list=Ann Lee perfect match\tann@example.org\n";

// Each test gets its own Glewlwyd and Dovecot, two temporary folders for rules and user data, and
// an environment pointing the tool at them. The servers start in SetUp, since each one's options
// depend on what was started before it.
class ImapCheckOAuthTest : public test::OAuthServersTest {
protected:
    void SetUp() override
    {
        test::OAuthServersTest::SetUp();
        // A skip or fatal failure in the base's SetUp only returns from that function. Without
        // this check the servers below would be started all the same.
        if (IsSkipped() || HasFailure())
            return;
        writeRuleFile({{"cheap", false}}, rules.file("spam_list.dat"));
        writeRuleFile({{"Ann Lee", true}}, rules.file("friends.dat"));
        test::GlewlwydOptions options;
        // Glewlwyd compares the redirect address literally: the provider's is fixed to it.
        options.redirectUri = "http://127.0.0.1:" + std::to_string(test::freeLoopbackPort()) + "/";
        // Glewlwyd has to run before Dovecot is configured: the mailbox user is its user's email
        // address, and Dovecot asks its userinfo endpoint about each token.
        authorization.emplace(options);
        test::DovecotOptions imapOptions;
        imapOptions.user = authorization->options().email;
        imapOptions.oauth2UserinfoUrl = authorization->userinfoEndpoint();
        imap.emplace(imapOptions);
        imap->addMessages("INBOX", kMails);
        // `data` is the tool's XDG_DATA_HOME, so providers written here are found by the id given
        // to --oauth.
        std::filesystem::create_directories(data.file("quellix/providers"));
        std::filesystem::create_directories(data.file("bin"));
        // Two mechanisms, each with and without a client id: the browser flow needs the id, a
        // ready token needs only the mechanism.
        writeProvider("test", "xoauth2", authorization->options().clientId);
        writeProvider("bearer", "oauthbearer", authorization->options().clientId);
        writeProvider("unregistered", "xoauth2", "");
        writeProvider("unregistered-bearer", "oauthbearer", "");
        // Stands in for the desktop's xdg-open: keeps the address it was given.
        test::writeFileContents(data.file("bin/xdg-open"),
                                "#!/bin/sh\nprintf '%s' \"$1\" > '" + data.file("opened") + "'\n");
        ::chmod(data.file("bin/xdg-open").c_str(), 0700);
        // The script's folder comes first in PATH, so it is found before a real xdg-open, and no
        // browser opens on the machine running the tests.
        path.emplace("PATH", (data.file("bin") + ":" + std::getenv("PATH")).c_str());
    }

    // Needs both servers running, because their ports and endpoints go into the file. The id is
    // also the file's name.
    void writeProvider(const std::string& id, const std::string& sasl, const std::string& clientId)
    {
        const nlohmann::json provider = {
            {"id", id},
            {"name", "Test " + id},
            {"domains", {"example.org"}},
            {"imap", {{"host", "127.0.0.1"}, {"port", imap->port()}, {"security", "plain"}}},
            {"oauth2",
             {{"authorization_url", authorization->authorizationEndpoint()},
              {"token_url", authorization->tokenEndpoint()},
              {"scopes", {"openid", "mail"}},
              {"client_id", clientId},
              {"sasl", sasl},
              {"redirect_uri", authorization->options().redirectUri}}}};
        test::writeFileContents(data.file("quellix/providers/" + id + ".json"), provider.dump());
    }

    std::string url() const
    {
        return "imap://" + imap->options().user + "@127.0.0.1:" + std::to_string(imap->port()) + "/INBOX";
    }

    // Plays the user's browser for the authorization address: signs in, consents, and takes
    // the redirect to the tool's listener; gives the code that went there.
    std::string signInAt(const std::string& address)
    {
        const std::string redirect = authorization->signInAndConsent(address);
        const std::string prefix = authorization->options().redirectUri;
        // Checked first because the code below cuts the prefix off by its length. ADD_FAILURE is
        // used since a fatal assertion cannot return from a function with a result.
        if (!redirect.starts_with(prefix)) {
            ADD_FAILURE() << "redirected to " << redirect;
            return {};
        }
        const test::HttpAnswer answer =
            test::loopbackHttp(static_cast<std::uint16_t>(std::stoi(prefix.substr(prefix.rfind(':') + 1))), "GET",
                               "/" + redirect.substr(prefix.size()));
        EXPECT_EQ(answer.status, 200) << answer.body;
        return test::queryValue(redirect, "code");
    }

    test::TempFolder rules;
    test::TempFolder data;
    std::optional<test::GlewlwydServer> authorization;
    std::optional<test::DovecotServer> imap;
    // Reads data.path() while the fixture is being constructed, so `data` must stay declared above
    // it.
    test::ScopedEnvironment dataHome{"XDG_DATA_HOME", data.path().c_str()};
    // Password and token are unset so that values from the developer's own environment cannot
    // replace the sign-in under test.
    test::ScopedEnvironment password{"QUELLIX_IMAP_PASSWORD", nullptr};
    test::ScopedEnvironment token{"QUELLIX_IMAP_ACCESS_TOKEN", nullptr};
    std::optional<test::ScopedEnvironment> path;
};

// Glewlwyd's tokens are JSON Web Tokens, whose base64url always begins so.
constexpr const char* kTokenStart = "eyJ";

TEST_F(ImapCheckOAuthTest, SignsInThroughTheProviderInTheBrowserAndJudgesOrMovesTheSpam)
{
    struct Case {
        const char* what;
        bool browser;
        bool deleteSpam;
    };
    // Both rounds share one mailbox, so the deleting round must come last: the first still has to
    // see both messages.
    for (const Case c : {Case{"--no-browser", false, false}, Case{"xdg-open and --delete", true, true}}) {
        SCOPED_TRACE(c.what);
        // An address left from an earlier round would satisfy the checks on this file.
        std::filesystem::remove(data.file("opened"));
        std::vector<std::string> args = {"imap-check", "--oauth", "test"};
        if (!c.browser)
            args.push_back("--no-browser");
        if (c.deleteSpam)
            args.push_back("--delete");
        args.insert(args.end(), {rules.path(), url()});
        RunningTool tool(args);
        // The "?" ties the match to the full request address with its query.
        const std::string told = tool.errorLineWith(authorization->authorizationEndpoint() + "?",
                                                    std::chrono::seconds(30));
        ASSERT_THAT(told, HasSubstr("in your browser: ")) << tool.err;
        const std::string address = told.substr(told.find(authorization->authorizationEndpoint()));
        if (c.browser) {
            // The script runs beside the tool, so its file may appear late: up to 500 waits of 20
            // ms, 10 seconds in all.
            for (int wait = 0; wait < 500 && test::fileContents(data.file("opened")).empty(); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(test::fileContents(data.file("opened")), address);
        }
        // The sign-in must come before finish(): the tool is waiting for the redirect, and
        // finish() would only wait for the tool.
        const std::string code = signInAt(address);
        const int status = tool.finish(std::chrono::seconds(60));
        EXPECT_EQ(status, 0) << tool.err << "\n" << imap->log();
        EXPECT_EQ(tool.out, kVerdicts);
        if (c.deleteSpam) {
            EXPECT_THAT(tool.err, HasSubstr("moved 1 spam message to \"Trash\""));
            EXPECT_EQ(imap->messages("INBOX").size(), 1u);
        } else {
            EXPECT_FALSE(std::filesystem::exists(data.file("opened")));
        }
        // Neither the token nor the one-time code may reach an output, where it could end up in a
        // log.
        for (const std::string& secret : {std::string(kTokenStart), code}) {
            EXPECT_THAT(tool.out, Not(HasSubstr(secret)));
            EXPECT_THAT(tool.err, Not(HasSubstr(secret)));
        }
    }
}

TEST_F(ImapCheckOAuthTest, ATokenFromTheEnvironmentSignsInWithoutTheFlowWithTheProvidersMechanism)
{
    // The test obtains this token by itself, so the tool needs no browser and can simply be run to
    // its end.
    const std::string accessToken = test::signedInTokens(*authorization).accessToken;
    const test::ScopedEnvironment given("QUELLIX_IMAP_ACCESS_TOKEN", accessToken.c_str());
    struct Case {
        std::vector<std::string> options;
        const char* method;
    };
    // A provider without a client id still names the mechanism: the token needs no sign-in.
    for (const Case& c : {Case{{}, "method=XOAUTH2"}, Case{{"--oauth", "bearer"}, "method=OAUTHBEARER"},
                          Case{{"--oauth", "unregistered-bearer"}, "method=OAUTHBEARER"}}) {
        SCOPED_TRACE(c.method);
        std::vector<std::string> args = {"imap-check"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {rules.path(), url()});
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, kVerdicts);
        EXPECT_EQ(run.err, "");
        // The script was never called, which shows that the flow did not start, even with --oauth
        // given.
        EXPECT_FALSE(std::filesystem::exists(data.file("opened")));
        // Dovecot's login line names the mechanism; the log process writes it a moment later.
        for (int wait = 0; wait < 250 && imap->log().find(c.method) == std::string::npos; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_THAT(imap->log(), HasSubstr(c.method));
    }
}

TEST_F(ImapCheckOAuthTest, EveryFailureOfTheSignInExitsTwoSayingWhyAndShowsNoToken)
{
    std::string refused = test::signedInTokens(*authorization).accessToken;
    // Changes one character in the middle and keeps the length: 'A' becomes 'B', anything else
    // becomes 'A', so the token always differs from the issued one.
    refused[refused.size() / 2] = refused[refused.size() / 2] == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        std::string token;
        std::vector<std::string> options;
        const char* said;
    };
    const Case cases[] = {
        {"a refused token", refused, {}, "refused the sign-in of tester@example.org"},
        {"a provider of no file",
         "",
         {"--oauth", "nowhere"},
         "no provider \"nowhere\"; those that sign in with OAuth 2.0: "},
        {"a provider without a client id", "", {"--oauth", "unregistered"}, "has no client id yet"},
        {"--no-browser alone", "", {"--no-browser"}, "--no-browser goes with --oauth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty token in the table means that the variable is not set at all.
        const test::ScopedEnvironment given("QUELLIX_IMAP_ACCESS_TOKEN", c.token.empty() ? nullptr : c.token.c_str());
        std::vector<std::string> args = {"imap-check"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {rules.path(), url()});
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, HasSubstr(c.said));
        EXPECT_EQ(run.out, "");
        // Matters most for the refused token, where an error message might be tempted to quote it.
        EXPECT_THAT(run.err, Not(HasSubstr(kTokenStart)));
    }
}

} // namespace
} // namespace quellix::tool
