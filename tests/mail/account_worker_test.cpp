// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/account_worker.h"

#include "support/scripted_imap_server.h"
#include "support/scripted_session_options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

namespace quellix::mail {
namespace {

using namespace std::chrono_literals;
using test::ScriptedImapServer;

// What one "Test" on the worker ended with; the worker is driven on the test's thread, so
// its signals come at once.
struct TestEnd {
    std::optional<imap::MailboxDescription> description;
    std::optional<PassFailure> failure;
    std::optional<std::string> fault;
};

TestEnd testOn(const ScriptedImapServer& server, std::function<void(int)> socketOpened)
{
    AccountWorker worker(std::make_shared<ConnectionBreaker>());
    TestEnd end;
    QObject::connect(&worker, &AccountWorker::described,
                     [&](std::uint64_t, const imap::MailboxDescription& description) {
                         end.description = description;
                     });
    QObject::connect(&worker, &AccountWorker::failed, [&](const PassFailure& failure) { end.failure = failure; });
    QObject::connect(&worker, &AccountWorker::testFaulted, [&](std::uint64_t testId, const std::string& fault) {
        EXPECT_EQ(testId, 3u);
        end.fault = fault;
    });
    imap::SessionOptions options = test::scriptedSessionOptions(server.port(), 10s);
    options.socketOpened = std::move(socketOpened);
    worker.describe(3, options);
    return end;
}

// A test that ends on an error of the program's own (a broken promise inside, memory running
// out) is told apart from the server's and the connection's failures: it must not read as
// a lost connection, nor escape the worker's thread.
TEST(AccountWorkerTest, ATestEndedByAnErrorNotTheSessionsIsToldAsTheProgramsFault)
{
    ScriptedImapServer server([](const test::ScriptedCommand& command) {
        return ScriptedImapServer::standardReply(command);
    });
    struct Case {
        const char* what;
        std::function<void(int)> socketOpened;
        std::optional<std::string> fault;
    };
    const Case cases[] = {
        {"no error", [](int) {}, std::nullopt},
        {"a logic error", [](int) { throw std::logic_error("a socket told twice"); }, "a socket told twice"},
        {"no memory", [](int) { throw std::bad_alloc(); }, std::bad_alloc().what()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEnd end;
        ASSERT_NO_THROW(end = testOn(server, c.socketOpened));
        EXPECT_EQ(end.failure.has_value(), false);
        EXPECT_EQ(end.fault, c.fault);
        EXPECT_EQ(end.description.has_value(), !c.fault.has_value());
    }
}

} // namespace
} // namespace quellix::mail
