// SPDX-License-Identifier: GPL-3.0-or-later
// The demo site over real loopback connections, as a browser or a test reaches it.
#include "demo/demo_server.h"

#include "demo/demo_test_support.h"
#include "demo/mailbox_pages.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::demo {
namespace {

using namespace std::chrono_literals;
using test::connectTo;
using test::exchange;
using test::get;
using test::idsOf;
using test::postForm;
using test::readReply;
using test::Reply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Drives a DemoServer inside the test process over real sockets and compares its replies with the
// mailbox it holds. Most tests share a fixture whose small mailbox has four messages in the inbox
// and four waiting, all built by the helper here. A test sends raw request text, checks status,
// headers and body, then looks at server.mailbox() to see what changed or stayed. The tests
// without the fixture make their own server, because they need another read bound or watch
// listen() itself.
Mail mail(std::string title)
{
    return Mail{"Sender", std::move(title), "", "", MailKind::Wanted, true};
}

class DemoServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests below rely on the ids given in this order: a to d are 1 to 4, and w1 to w4 are
        // 5 to 8.
        server.setMailbox(Mailbox({mail("a"), mail("b"), mail("c"), mail("d")},
                                  {mail("w1"), mail("w2"), mail("w3"), mail("w4")}, {"Ann"}));
        // A fatal failure in SetUp keeps the test body from running, so the tests can take a valid
        // port for granted.
        ASSERT_TRUE(server.listen(0)) << server.errorString().toStdString();
        ASSERT_NE(server.port(), 0);
    }

    DemoServer server;
};

TEST_F(DemoServerTest, ServesThePagesOfTheMailbox)
{
    EXPECT_EQ(server.inboxUrl().toString().toStdString(),
              "http://127.0.0.1:" + std::to_string(server.port()) + "/inbox");
    EXPECT_EQ(server.contactsUrl().path().toStdString(), "/addressbook");

    const Reply inbox = exchange(server.port(), get("/inbox"));
    EXPECT_EQ(inbox.status, 200);
    EXPECT_THAT(inbox.head, HasSubstr("Content-Type: text/html; charset=utf-8\r\n"));
    // The length must count the bytes of the body exactly, or a browser would cut the page short
    // or wait for more.
    EXPECT_THAT(inbox.head, HasSubstr("Content-Length: " + std::to_string(inbox.body.size()) + "\r\n"));
    EXPECT_TRUE(inbox.closed);
    // The expected page is rendered after the request, so this also holds the server to serving
    // the mailbox's present state.
    EXPECT_EQ(inbox.body, inboxPage(server.mailbox()));

    EXPECT_EQ(exchange(server.port(), get("/addressbook")).body, contactsPage(server.mailbox()));
    EXPECT_THAT(exchange(server.port(), get("/")).body, HasSubstr(R"(href="/inbox")"));

    const Reply text = exchange(server.port(), get("/mailbox.txt"));
    EXPECT_EQ(text.status, 200);
    EXPECT_THAT(text.head, HasSubstr("Content-Type: text/plain; charset=utf-8\r\n"));
    EXPECT_EQ(text.body, mailboxText(server.mailbox()));
}

TEST_F(DemoServerTest, ReadingAMessageShowsItAndMarksItRead)
{
    // This GET changes state: it clears the unread mark of message 2 and leaves message 1 as it
    // was.
    const Reply read = exchange(server.port(), get("/read?mid=2"));
    EXPECT_EQ(read.status, 200);
    EXPECT_THAT(read.body, HasSubstr("b"));
    EXPECT_FALSE(server.mailbox().find(2)->mail.unread);
    EXPECT_TRUE(server.mailbox().find(1)->mail.unread);

    // A well-formed id that no message has gives 404. An id that is not a number, or none at all,
    // gives 400.
    EXPECT_EQ(exchange(server.port(), get("/read?mid=99")).status, 404);
    EXPECT_EQ(exchange(server.port(), get("/read?mid=x")).status, 400);
    EXPECT_EQ(exchange(server.port(), get("/read")).status, 400);
}

TEST_F(DemoServerTest, DeleteRemovesExactlyTheTickedMessagesAndShowsTheInbox)
{
    // The ids come out of order on purpose: deletion goes by id, and the remaining messages keep
    // their order.
    const Reply reply = exchange(server.port(), postForm(server.port(), "/delete", "mid=3&mid=1"));
    // 303 makes the browser fetch the inbox with GET, so reloading the page does not post the
    // deletion again.
    EXPECT_EQ(reply.status, 303);
    EXPECT_THAT(reply.head, HasSubstr("Location: /inbox\r\n"));
    EXPECT_THAT(idsOf(server.mailbox()), ElementsAre(2, 4));
    EXPECT_EQ(server.mailbox().waitingCount(), 4u);

    // Nothing ticked: nothing deleted.
    EXPECT_EQ(exchange(server.port(), postForm(server.port(), "/delete", "")).status, 303);
    EXPECT_THAT(idsOf(server.mailbox()), ElementsAre(2, 4));
}

TEST_F(DemoServerTest, CheckMailDeliversTheWaitingMail)
{
    const Reply reply = exchange(server.port(), postForm(server.port(), "/checkmail", ""));
    EXPECT_EQ(reply.status, 303);
    EXPECT_THAT(reply.head, HasSubstr("Location: /inbox\r\n"));
    // One check delivers three of the four waiting messages. Each goes to the front, so 5, 6 and 7
    // end up as 7, 6, 5 before the old mail, and one stays waiting.
    EXPECT_THAT(idsOf(server.mailbox()), ElementsAre(7, 6, 5, 1, 2, 3, 4));
    EXPECT_EQ(server.mailbox().waitingCount(), 1u);
}

TEST_F(DemoServerTest, RefusesWhatItDoesNotServeAndLeavesTheMailboxAlone)
{
    // The request is complete and well formed apart from its size, so the 431 can only come from
    // the long header.
    const std::string bigHead = "GET /inbox HTTP/1.1\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    // The binary case gives its length, 12, because the bytes include zeros that would end a plain
    // C string. The bad id follows a good one, so a server that deleted while still parsing would
    // lose message 1. The oversized body is only announced and not sent, so the answer has to come
    // from the header alone.
    const Case cases[] = {
        {"unknown address", get("/nowhere"), 404},
        {"garbage", "garbage\r\n\r\n", 400},
        {"binary garbage", std::string("\x16\x03\x01\x00\xa5\x01\x00\x00\r\n\r\n", 12), 400},
        {"a bad id", postForm(server.port(), "/delete", "mid=1&mid=x"), 400},
        {"a bad escape", postForm(server.port(), "/delete", "mid=%1"), 400},
        {"not a form",
         "POST /delete HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
             "\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nmid=1",
         415},
        {"delete by GET", get("/delete?mid=1"), 405},
        {"inbox by POST", postForm(server.port(), "/inbox", "mid=1"), 405},
        {"body too large", "POST /delete HTTP/1.1\r\nContent-Length: 1000000\r\n\r\n", 413},
        {"head too large", bigHead, 431},
    };
    // One snapshot serves for all cases, since none of them may change anything.
    const std::string before = mailboxText(server.mailbox());
    for (const Case& c : cases) {
        const Reply reply = exchange(server.port(), c.request);
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_TRUE(reply.closed) << c.what;
    }
    EXPECT_EQ(mailboxText(server.mailbox()), before);
}

// A page of another site, open in the same browser, can post a form to the demo mailbox;
// so can a page reached through another host name that leads here. Only the site's own pages
// may change the mailbox.
TEST_F(DemoServerTest, RefusesChangesThatDoNotComeFromItsOwnPages)
{
    const std::string port = std::to_string(server.port());
    const std::string otherPort = std::to_string(server.port() == 1 ? 2 : server.port() - 1);
    struct Case {
        const char* what;
        std::string headers;
        int status;
    };
    const auto host = [](const std::string& address) { return "Host: " + address + "\r\n"; };
    const auto origin = [](const std::string& site) { return "Origin: " + site + "\r\n"; };
    const std::string own = "127.0.0.1:" + port;
    const Case cases[] = {
        {"its own page", host(own) + origin("http://" + own), 303},
        {"its own page by name", host("LocalHost:" + port) + origin("http://localhost:" + port), 303},
        {"no origin (not a browser)", host(own), 303},
        {"another site's page", host(own) + origin("http://evil.example"), 403},
        {"another port's page", host(own) + origin("http://127.0.0.1:" + otherPort), 403},
        {"an origin that is no site", host(own) + origin("null"), 403},
        {"another scheme", host(own) + origin("https://" + own), 403},
        {"another host name", host("evil.example:" + port) + origin("http://evil.example:" + port), 403},
        {"another host name, no origin", host("evil.example:" + port), 403},
        {"no port", host("127.0.0.1"), 403},
        {"no host", "", 403},
    };
    for (const Case& c : cases) {
        for (const char* path : {"/delete", "/checkmail"}) {
            const std::string before = mailboxText(server.mailbox());
            // "no host" sends no headers at all, which postForm would fill in.
            const std::string request = c.headers.empty()
                                            ? "POST " + std::string(path) +
                                                  " HTTP/1.1\r\nContent-Type: "
                                                  "application/x-www-form-urlencoded\r\nContent-Length: 5\r\n\r\nmid=1"
                                            : postForm(server.port(), path, "mid=1", c.headers);
            const Reply reply = exchange(server.port(), request);
            EXPECT_EQ(reply.status, c.status) << c.what << " " << path;
            if (c.status == 403) {
                EXPECT_EQ(reply.body, "403 Forbidden: the demo mailbox takes changes from its own pages only\n")
                    << c.what;
                EXPECT_EQ(mailboxText(server.mailbox()), before) << c.what << " " << path;
            }
        }
    }
}

TEST_F(DemoServerTest, AnIdleConnectionHoldsUpNoOther)
{
    // Browsers open connections ahead of need and may leave them silent.
    QTcpSocket idle;
    // Both sockets stay open until the test ends, one silent and one in the middle of its headers,
    // while a third connection asks for the inbox.
    ASSERT_TRUE(connectTo(idle, server.port()));
    QTcpSocket halfSent;
    ASSERT_TRUE(connectTo(halfSent, server.port()));
    halfSent.write("GET /inbox HTTP/1.1\r\n");
    // write() only fills Qt's buffer. This wait makes sure that the partial request has really
    // been sent.
    ASSERT_TRUE(halfSent.waitForBytesWritten(5000));

    EXPECT_EQ(exchange(server.port(), get("/inbox")).status, 200);
}

TEST(DemoServer, ClosesConnectionsThatDoNotDeliverARequestInTime)
{
    DemoServer server;
    // Set before any connection exists, and short so that the test need not wait long for the two
    // timeouts.
    server.setReadBound(300ms);
    ASSERT_TRUE(server.listen(0));

    QTcpSocket halfSent;
    ASSERT_TRUE(connectTo(halfSent, server.port()));
    // The empty line that ends the headers is missing, so the server keeps waiting for the rest
    // until the bound runs out.
    halfSent.write("GET /inbox HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    const Reply stalled = readReply(halfSent);
    // A client that has begun a request is told why the connection ends, unlike the silent one
    // below.
    EXPECT_EQ(stalled.status, 408);
    EXPECT_TRUE(stalled.closed);

    QTcpSocket idle;
    ASSERT_TRUE(connectTo(idle, server.port()));
    const Reply silent = readReply(idle);
    EXPECT_EQ(silent.status, 0) << "an unused connection is closed without an answer";
    EXPECT_TRUE(silent.closed);

    EXPECT_EQ(exchange(server.port(), get("/inbox")).status, 200) << "still serving";
}

TEST(DemoServer, ListensOnTheLoopbackAddressOnly)
{
    DemoServer server;
    ASSERT_TRUE(server.listen(0));
    QTcpSocket other;
    // 127.0.0.2 reaches this computer too, but is not the address the server listens on.
    other.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), server.port());
    // A server listening on all addresses would accept this connection.
    EXPECT_FALSE(other.waitForConnected(5000));
    // Shows that the refusal above came from the address and not from a server that was down.
    EXPECT_EQ(exchange(server.port(), get("/inbox")).status, 200);
}

TEST(DemoServer, ReportsAPortInUse)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    DemoServer server;
    // A failed listen() returns false, leaves a reason in errorString() and keeps port() at 0, and
    // the same object can then be used again.
    EXPECT_FALSE(server.listen(holder.serverPort()));
    EXPECT_FALSE(server.errorString().isEmpty());
    EXPECT_EQ(server.port(), 0);

    // It may try again elsewhere, once.
    ASSERT_TRUE(server.listen(0)) << server.errorString().toStdString();
    EXPECT_EQ(exchange(server.port(), get("/inbox")).status, 200);
    // Once it is listening, a further call is refused, even for a free port.
    EXPECT_FALSE(server.listen(0));
}

} // namespace
} // namespace quellix::demo
