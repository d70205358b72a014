// SPDX-License-Identifier: GPL-3.0-or-later
// quellix-rules imap-check against hostile answers of the scripted server: it gives up with a
// message naming the bound, and its memory stays bounded whatever the server sends.
#include "rules/rule_file.h"
#include "support/file_bytes.h"
#include "support/process_memory.h"
#include "support/scripted_imap_server.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace quellix::tool {
namespace {

using test::ScriptedCommand;
using test::ScriptedImapServer;
using test::ScriptedReply;
using ::testing::HasSubstr;

// How a run of the tool ended.
struct MeasuredRun {
    int exitCode = -1;        // -1: killed or crashed
    std::uint64_t peakKb = 0; // the most memory it ever had (ru_maxrss)
    std::string err;
};

// Runs imap-check of `folder`'s rules on `url`. A run that grows past 2 GB or lasts past two
// minutes is killed, so that a tool without bounds cannot take the machine down with it.
MeasuredRun runImapCheck(const test::TempFolder& folder, const std::string& url)
{
    const std::string errFile = folder.file("err.txt");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open("/dev/null", O_WRONLY);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::setenv("QUELLIX_IMAP_PASSWORD", "secret", 1);
        ::execl(QUELLIX_RULES_BINARY, QUELLIX_RULES_BINARY, "imap-check", folder.path().c_str(), url.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        const auto memory = test::processMemory(pid);
        if (std::chrono::steady_clock::now() > end || (memory && memory->residentKb > (2u << 20)))
            ::kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    MeasuredRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKb = static_cast<std::uint64_t>(usage.ru_maxrss);
    run.err = test::readFileBytes(errFile);
    return run;
}

TEST(ImapCheckMemory, HostileAnswersEndTheRunWithinHalfAGigabyte)
{
    const std::string fetchStart = "* 1 FETCH (UID 1 BODY[HEADER.FIELDS (SUBJECT FROM)] ";
    const std::string megabyte(1u << 20, 'a');
    struct Case {
        const char* what;
        ScriptedReply answer;
        const char* named;
    };
    const Case cases[] = {
        {"an endless line (1 GiB without an end)", {"* OK ", false, {}, megabyte, 1024}, "longer than 16 MiB"},
        {"a header of 1 GiB", {fetchStart + "{1073741824}\r\n", false, {}, megabyte, 1024}, "literal of 1073741824"},
        {"a literal of 4 GiB announced", {fetchStart + "{4294967295}\r\n"}, "literal of 4294967295"},
        {"a million FETCH answers",
         {{},
          false,
          {},
          "* 1 FETCH (UID 1 BODY[HEADER.FIELDS (SUBJECT FROM)] {14}\r\nSubject: x\r\n\r\n)\r\n",
          1000000},
         "more than 20,000 untagged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempFolder folder;
        writeRuleFile({{"pills", false}}, folder.file("spam_list.dat"));
        ScriptedImapServer server([&](const ScriptedCommand& command) {
            if (command.text.starts_with("UID FETCH"))
                return c.answer;
            return ScriptedImapServer::standardReply(command, 1);
        });
        const MeasuredRun run = runImapCheck(folder,
                                             "imap://tester@127.0.0.1:" + std::to_string(server.port()) + "/INBOX");
        EXPECT_GT(run.exitCode, 0) << "it did not end by itself: " << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.named));
        EXPECT_LT(run.peakKb, 512u << 10) << "peak " << run.peakKb / 1024 << " MB";
    }
}

} // namespace
} // namespace quellix::tool
