// SPDX-License-Identifier: GPL-3.0-or-later
// "Get info" and "Unkn Only" on pages shown in the real browser: an inbox, a contacts page,
// another page and a document that is no HTML.
#include "ui/object_names.h"
#include "ui/page_info_commands.h"

#include "browser/web_browser.h"
#include "support/file_bytes.h"
#include "support/page_loads.h"
#include "support/temp_folder.h"
#include "support/window_controls.h"
#include "ui/harvest_pane_view.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"

#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quellix::ui {
namespace {

namespace names = object_names;

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// Applies both to the start page in SetUp and to each page shown through open(); a load that takes
// longer fails the test instead of hanging it.
constexpr auto kPageLoadBound = 30s;

const QString kSendersCaption = QStringLiteral("Senders - Double click or drag and drop to add to Friends section.");
const QString kContactsCaption =
    QStringLiteral("Contact list - Double click or drag and drop to add to Friends section.");

std::string messageRow(int n, const std::string& sender, const std::string& anchorAttributes, const std::string& title)
{
    const std::string id = "folderviewmsg" + std::to_string(n);
    return "<tr class=\"" + std::string(n % 2 == 0 ? "msgnew" : "msgold") + "\"><td><input type=\"checkbox\" id=\"" +
           id + "checkbox\"></td><td>" + sender + "</td><td><a id=\"" + id + "\"" + anchorAttributes + " href=\"#m\">" +
           title + "</a></td></tr>\n";
}

std::string page(const std::string& body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Mail</title></head><body>" + body +
           "</body></html>";
}

const std::string kInboxRows = "<table>\n" + messageRow(0, "Ann Lee", "", "Cheap Offer") +
                               messageRow(1, "Bob Smith", "", "Meeting MONDAY") +
                               messageRow(2, "Carl Jones", "", "Your Invoice") + messageRow(3, "Dora", "", "Lunch?") +
                               "</table>\n";

// Four spans count as contacts. "Dora" sits in a span of another class and must not be listed, and
// the <br> that ends each name must not show up in a caption.
const std::string kContactSpans = "<div><span class=\"contactname\">Ann Lee<br></span>"
                                  "<span class=\"contactname\">BOB Smith<br></span>"
                                  "<span class=\"contactname\">Carl<br></span>"
                                  "<span class=\"note\">Dora</span>"
                                  "<span class=\"contactname\">Dora Dee<br></span></div>\n";

class PageInfoCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The box is recorded before onBox runs, so the callback may already look at it in
        // `boxes`. The lambda holds `this`, which is why TearDown has to take it out again.
        setMessageBoxInterceptor([this](const ShownBox& box) {
            boxes.push_back(box);
            // Calling an empty std::function throws, and tests that need no callback leave it
            // unset.
            if (onBox)
                onBox();
        });
        test::writeFileBytes(folder.file("index.html"), "<p>start</p>");
        MainWindowSetup setup;
        setup.programFolder = folder.path();
        setup.settings = &settings;
        setup.autostart = Autostart(folder.file("autostart"));
        window = std::make_unique<MainWindow>(std::move(setup));
        // Attached before the window shows, so that the start page is counted for the wait below.
        pages = std::make_unique<test::PageLoads>(window->browser());
        commands = std::make_unique<PageInfoCommands>(*window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The start page has to be finished first, since a load still under way could mix with the
        // one a test begins in open().
        ASSERT_TRUE(test::runUntil([this] { return pages->count() > 0; }, kPageLoadBound)) << "the start page";
    }
    void TearDown() override { setMessageBoxInterceptor({}); }

    // Shows the page `bytes` from a file of that name and waits until it has loaded.
    void open(const std::string& name, const std::string& bytes)
    {
        // The name is part of the test input. The same rows and spans are listed from
        // inbox-addressbook.html and refused from other.html, so the address decides what a page
        // is taken for.
        test::writeFileBytes(folder.file(name), bytes);
        const QUrl address = QUrl::fromLocalFile(QString::fromStdString(folder.file(name)));
        // A failed ASSERT leaves just this helper; the calling test still runs on and fails in its
        // own checks.
        ASSERT_TRUE(pages->navigate(address.toString().toStdString(), kPageLoadBound)) << name;
    }

    void getInfo() { test::toolButton(*window, names::kGetInfoButton).click(); }
    void unknownOnly() { test::toolButton(*window, names::kUnknownOnlyButton).click(); }

    Strings senders() { return window->sendersPane().captions(); }
    Strings titles() { return window->titlesPane().captions(); }
    QString sendersCaption() { return window->sendersPane().headerItem()->text(0); }

    // One entry in each pane tells the three outcomes apart: cleared, replaced or left alone.
    void fillPanes()
    {
        window->sendersPane().appendCaption("earlier sender");
        window->titlesPane().appendCaption("earlier title");
    }

    void setStaleStatus()
    {
        window->setStatusText(StatusPanel::Yesterday, "stale");
        window->setStatusText(StatusPanel::DayCount, "stale");
    }
    bool statusIsFresh() const
    {
        return window->statusText(StatusPanel::Yesterday) == "Yesterday: 0" &&
               window->statusText(StatusPanel::DayCount) == "Current day: 0";
    }

    test::TempFolder folder;
    SettingsStore settings{folder.file("config/settings.reg")};
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<test::PageLoads> pages;
    std::unique_ptr<PageInfoCommands> commands;
    std::vector<ShownBox> boxes;
    // Runs inside the interceptor, while the command is still held at its message.
    std::function<void()> onBox;
};

TEST_F(PageInfoCommandsTest, GetInfoOnTheInboxListsEverySenderAndTitleAsThePageSpellsThem)
{
    window->ruleBook().append(RuleListId::Friends, {{"ann lee", true}}); // no rule hides anything here
    // Listing contacts first changes the senders header, so the check after the inbox can tell a
    // header left alone from one that was set.
    open("addressbook.html", page(kContactSpans));
    getInfo();
    ASSERT_EQ(sendersCaption(), kContactsCaption);

    open("inbox.html", page(kInboxRows));
    getInfo();
    EXPECT_EQ(senders(), (Strings{"Ann Lee", "Bob Smith", "Carl Jones", "Dora"}));
    EXPECT_EQ(titles(), (Strings{"Cheap Offer", "Meeting MONDAY", "Your Invoice", "Lunch?"}));
    EXPECT_EQ(sendersCaption(), kContactsCaption); // left as it was
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PageInfoCommandsTest, UnknOnlyOnTheInboxListsTheMessagesNoRuleKnowsTitlesLowerCased)
{
    // The same start as for "Get info", with the opposite end: here the inbox listing has to put
    // the senders header back.
    open("addressbook.html", page(kContactSpans));
    unknownOnly();
    ASSERT_EQ(sendersCaption(), kContactsCaption);

    open("inbox.html", page(kInboxRows));
    unknownOnly();
    EXPECT_EQ(senders(), (Strings{"Ann Lee", "Bob Smith", "Carl Jones", "Dora"}));
    EXPECT_EQ(titles(), (Strings{"cheap offer", "meeting monday", "your invoice", "lunch?"}));
    EXPECT_EQ(sendersCaption(), kSendersCaption);

    // A friend's exact name in other case, and a contains-rule on a title.
    window->ruleBook().append(RuleListId::Friends, {{"ANN LEE", true}});
    window->ruleBook().append(RuleListId::Spam, {{"Invoice", false}});
    unknownOnly();
    // "ANN LEE" equals the sender Ann Lee when case is ignored, and "Your Invoice" contains
    // "Invoice". Messages 0 and 2 drop out with both sender and title, which leaves 1 and 3.
    EXPECT_EQ(senders(), (Strings{"Bob Smith", "Dora"}));
    EXPECT_EQ(titles(), (Strings{"meeting monday", "lunch?"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PageInfoCommandsTest, AnAnchorNamingTwoMessagesIsOneTitleForGetInfoAndTwoForUnknOnly)
{
    open("inbox.html", page("<table>\n" + messageRow(0, "Ann Lee", " name=\"xid=folderviewmsg7\"", "Twice Named") +
                            messageRow(1, "Bob", "", "Once") + "</table>\n"));
    getInfo();
    EXPECT_EQ(titles(), (Strings{"Twice Named", "Once"}));
    EXPECT_EQ(senders(), (Strings{"Ann Lee", "Bob"}));

    // Paired by position as a check pairs them: the third title finds no sender left.
    unknownOnly();
    EXPECT_EQ(titles(), (Strings{"twice named", "twice named", "once"}));
    EXPECT_EQ(senders(), (Strings{"Ann Lee", "Bob", ""}));
}

TEST_F(PageInfoCommandsTest, BothCommandsListTheContactsNoSenderListEquals)
{
    // The flag is false here and true for CARL, yet both names are hidden: for contacts the whole
    // name is compared without regard to case, whatever the flag says.
    window->ruleBook().append(RuleListId::Friends, {{"ann LEE", false}});
    window->ruleBook().append(RuleListId::Friends, {{"bob", true}}); // only part of a name
    window->ruleBook().append(RuleListId::NotFriends, {{"CARL", true}});
    open("addressbook.html", page(kContactSpans));
    for (const bool getInfoButton : {true, false}) {
        // Refilled on each turn, or the second command would find the titles pane already emptied
        // by the first.
        fillPanes();
        if (getInfoButton)
            getInfo();
        else
            unknownOnly();
        EXPECT_EQ(senders(), (Strings{"bob smith", "dora dee"})) << getInfoButton;
        EXPECT_TRUE(titles().empty()) << getInfoButton;
        EXPECT_EQ(sendersCaption(), kContactsCaption) << getInfoButton;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PageInfoCommandsTest, APageThatIsBothInboxAndContactsEndsWithTheContacts)
{
    open("inbox-addressbook.html", page(kInboxRows + kContactSpans));
    getInfo();
    // With no rules all four contacts stay. The lower case shows that they come from the contacts
    // listing, as "Get info" keeps the spelling of inbox senders.
    EXPECT_EQ(senders(), (Strings{"ann lee", "bob smith", "carl", "dora dee"}));
    EXPECT_TRUE(titles().empty());
    EXPECT_EQ(sendersCaption(), kContactsCaption);
}

TEST_F(PageInfoCommandsTest, OnAnotherPageEachCommandSaysWhereToGoAndChangesNoPane)
{
    open("other.html", page(kInboxRows + kContactSpans));
    fillPanes();
    setStaleStatus();
    getInfo();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, "You need to be in ether the Yahoo classics inbox or the contacts page !");
    EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(window->statusText(StatusPanel::Yesterday), "stale"); // "Get info" leaves the counts alone

    // "Unkn Only" shows the counts afresh before its message and again after it.
    bool freshAtTheMessage = false;
    onBox = [&] {
        freshAtTheMessage = statusIsFresh();
        setStaleStatus();
    };
    unknownOnly();
    ASSERT_EQ(boxes.size(), 2U);
    EXPECT_EQ(boxes[1].text, "You need to be in either the yahoo classic inbox or the contacts page !");
    EXPECT_TRUE(freshAtTheMessage);
    EXPECT_TRUE(statusIsFresh());

    EXPECT_EQ(senders(), Strings{"earlier sender"});
    EXPECT_EQ(titles(), Strings{"earlier title"});
    EXPECT_EQ(sendersCaption(), kSendersCaption);
}

TEST_F(PageInfoCommandsTest, ADocumentThatIsNoHtmlEndsEachCommandWithAnErrorBox)
{
    open("inbox.txt", "Cheap Offer from Ann Lee\n");
    fillPanes();
    setStaleStatus();
    getInfo();
    EXPECT_EQ(window->statusText(StatusPanel::Yesterday), "stale");
    unknownOnly();
    EXPECT_TRUE(statusIsFresh()); // the first refresh comes before the address is asked for
    ASSERT_EQ(boxes.size(), 2U);
    for (const ShownBox& box : boxes) {
        EXPECT_EQ(box.text, "It's not html document.");
        EXPECT_EQ(box.icon, QMessageBox::Critical);
    }
    EXPECT_EQ(senders(), Strings{"earlier sender"});
    EXPECT_EQ(titles(), Strings{"earlier title"});
}

} // namespace
} // namespace quellix::ui
