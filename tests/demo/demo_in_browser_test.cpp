// SPDX-License-Identifier: GPL-3.0-or-later
// The demo site in the real browser engine, read as Quellix reads it: the page text the
// browser host serializes must give every title, sender and contact, and the page's own
// buttons must delete and deliver mail.
#include "demo/demo_server.h"

#include "browser/web_browser.h"
#include "demo/demo_test_support.h"
#include "mailpage/page_address.h"
#include "mailpage/page_scanners.h"
#include "text/ascii_case.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quellix::demo {
namespace {

using namespace std::chrono_literals;
using test::idsOf;
using ::testing::ElementsAreArray;

std::vector<std::string> titlesOf(const Mailbox& mailbox)
{
    std::vector<std::string> titles;
    for (const Message& message : mailbox.messages())
        titles.push_back(text::lowerAscii(message.mail.title));
    return titles;
}

std::vector<std::string> sendersOf(const Mailbox& mailbox)
{
    std::vector<std::string> senders;
    for (const Message& message : mailbox.messages())
        senders.push_back(message.mail.sender);
    return senders;
}

class DemoInBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(0)) << server.errorString().toStdString();
        QObject::connect(&browser, &browser::WebBrowser::documentComplete,
                         [this](const QString& url) { completed.push_back(url.toStdString()); });
    }

    // Does `action` and waits until the page it loads has completed.
    void loadBy(const std::function<void()>& action)
    {
        const std::size_t before = completed.size();
        action();
        const QDeadlineTimer deadline(20s);
        while (completed.size() == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_GT(completed.size(), before) << "no page completed";
    }

    // The inbox that the browser shows reads as the mailbox holds it now.
    void expectInboxReadsAsTheMailbox()
    {
        const Mailbox mailbox = server.mailbox();
        EXPECT_TRUE(mailpage::isInboxAddress(browser.documentUrl())) << browser.documentUrl();
        const std::string page = browser.documentText();
        EXPECT_THAT(mailpage::extractTitles(page), ElementsAreArray(titlesOf(mailbox))) << page;
        EXPECT_THAT(mailpage::extractSenders(page), ElementsAreArray(sendersOf(mailbox))) << page;
    }

    DemoServer server;
    browser::OperationGate gate;
    browser::WebBrowser browser{gate};
    std::vector<std::string> completed;
};

TEST_F(DemoInBrowserTest, QuellixReadsTheInboxAndItsButtonsDeleteAndDeliver)
{
    loadBy([&] { browser.navigate(server.inboxUrl().toString().toStdString()); });
    expectInboxReadsAsTheMailbox();

    // As a check pass does: tick the messages at positions 0 and 3, press delete once.
    std::vector<int> expected = idsOf(server.mailbox());
    const int first = expected[0];
    const int fourth = expected[3];
    std::erase_if(expected, [&](int id) { return id == first || id == fourth; });
    ASSERT_TRUE(browser.clickElementById("folderviewmsg0checkbox"));
    ASSERT_TRUE(browser.clickElementById("folderviewmsg3checkbox"));
    loadBy([&] { ASSERT_TRUE(browser.clickElementById("deletetop")); });
    EXPECT_EQ(idsOf(server.mailbox()), expected);
    expectInboxReadsAsTheMailbox();

    // As the loop does: press check-mail.
    const std::size_t waiting = server.mailbox().waitingCount();
    loadBy([&] { ASSERT_TRUE(browser.clickElementById("checkmailbutton")); });
    EXPECT_EQ(server.mailbox().waitingCount(), waiting - Mailbox::kDeliveredPerCheck);
    EXPECT_EQ(server.mailbox().messages().size(), expected.size() + Mailbox::kDeliveredPerCheck);
    expectInboxReadsAsTheMailbox();
}

TEST_F(DemoInBrowserTest, QuellixReadsTheContactNames)
{
    loadBy([&] { browser.navigate(server.contactsUrl().toString().toStdString()); });
    EXPECT_TRUE(mailpage::isContactsAddress(browser.documentUrl()));
    EXPECT_FALSE(mailpage::isInboxAddress(browser.documentUrl()));
    EXPECT_THAT(mailpage::extractContactNames(browser.documentText()), ElementsAreArray(server.mailbox().contacts()));
}

} // namespace
} // namespace quellix::demo
