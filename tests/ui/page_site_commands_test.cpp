// SPDX-License-Identifier: GPL-3.0-or-later
// Options › "Webmail address…" and File › "Save page for testing" on the real main window, on
// pages the test plays.
#include "ui/page_site_commands.h"

#include "browser/web_browser.h"
#include "support/browser_host_stub.h"
#include "support/dialog_answers.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/inbox_page_text.h"
#include "support/main_window_readers.h"
#include "support/temp_folder.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/program_settings.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quellix::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using State = browser::LayoutPageRead::State;

class PlayedPage : public test::BrowserHostStub {
public:
    State state = State::Unrecognised;
    std::size_t layout = 0;
    std::string url = "http://mail.example/ym/ShowFolder?box=Inbox";
    std::string text;

    browser::LayoutPageRead readThroughLayouts(std::span<const mailpage::SiteLayout>) override
    {
        browser::LayoutPageRead read;
        read.state = state;
        read.layout = layout;
        return read;
    }
    std::string documentText() override { return text; }
    std::string documentUrl() override { return url; }
};

class PageSiteCommandsTest : public ::testing::Test {
protected:
    PageSiteCommandsTest()
    {
        setMessageBoxInterceptor([this](const ShownBox& box) { boxes.push_back(box); });
        MainWindowSetup setup;
        setup.programFolder = folder.path();
        setup.settings = &settings;
        setup.autostart = Autostart(folder.file("autostart"));
        mailpage::SiteLayout layout;
        layout.name = "webmail-elastic";
        layout.caption = "Webmail (elastic skin)";
        setup.siteLayouts = {layout};
        window = std::make_unique<MainWindow>(std::move(setup));
        boxes.clear(); // no start page here
        commands = std::make_unique<PageSiteCommands>(*window, &page);
    }
    ~PageSiteCommandsTest() override { setMessageBoxInterceptor({}); }

    QAction& item(const char* name) { return *window->findChild<QAction*>(name); }

    test::TempFolder folder;
    SettingsStore settings{folder.file("config/settings.reg")};
    std::vector<ShownBox> boxes;
    PlayedPage page;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PageSiteCommands> commands;
};

TEST(WebmailAddressDialog, KeepsOnlyWebAddressesWithAHostOrNothing)
{
    struct Case {
        const char* text;
        std::optional<QString> kept;
    };
    const Case cases[] = {
        {"https://webmail.example/", "https://webmail.example/"},
        {"  http://127.0.0.1:8080/?_task=mail  ", "http://127.0.0.1:8080/?_task=mail"},
        {"HTTPS://Mail.Example", "HTTPS://Mail.Example"},
        {"", ""},
        {"   ", ""},
        {"webmail.example", std::nullopt},
        {"ftp://webmail.example/", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"https://", std::nullopt},
        {"https://exa mple/", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebmailAddressDialog::validAddress(QString::fromUtf8(c.text)), c.kept) << c.text;
}

TEST_F(PageSiteCommandsTest, TheWebmailAddressIsCheckedBeforeItIsKeptAndEmptyMeansTheDefault)
{
    WebmailAddressDialog& dialog = commands->addressDialog();
    const auto field = [&dialog] { return dialog.findChild<QLineEdit*>("webmailAddressField"); };
    const auto ok = [&dialog] { test::click(dialog, "webmailAddressOkButton"); };
    std::vector<QString> shown; // the field and the page's recognition as each opening showed them
    QString problem;
    {
        test::DialogAnswers answers{&dialog};
        answers.then([&](QDialog&) {
            shown.push_back(field()->text() + " | " + dialog.findChild<QLabel*>("recognisedPageLabel")->text());
            field()->setText("ftp://webmail.example/");
            ok();
            problem = dialog.findChild<QLabel*>("webmailAddressProblemLabel")->text();
            EXPECT_TRUE(dialog.isVisible()) << "closed on a wrong address";
            field()->setText(" https://webmail.example/ ");
            ok();
        });
        item("webmailAddress").trigger();
    }
    EXPECT_EQ(problem, "Give an address that starts with http:// or https:// and names a host, or leave the field "
                       "empty for the default.");
    EXPECT_EQ(webmailStartPage(settings), "https://webmail.example/");

    // Cancel keeps it; an empty field brings the default back.
    page.state = State::Inbox;
    {
        test::DialogAnswers answers{&dialog};
        answers.then([&](QDialog&) {
            shown.push_back(field()->text() + " | " + dialog.findChild<QLabel*>("recognisedPageLabel")->text());
            field()->setText("https://other.example/");
            test::click(dialog, "webmailAddressCancelButton");
        });
        answers.then([&](QDialog&) {
            field()->clear();
            ok();
        });
        item("webmailAddress").trigger();
        EXPECT_EQ(webmailStartPage(settings), "https://webmail.example/");
        item("webmailAddress").trigger();
    }
    EXPECT_EQ(webmailStartPage(settings), "https://mail.yahoo.com/");
    EXPECT_EQ(keptWebmailStartPage(settings), "");
    EXPECT_THAT(shown, ElementsAre(" | No layout recognises this page",
                                   "https://webmail.example/ | This page: Webmail (elastic skin)"));
    EXPECT_THAT(test::boxTexts(boxes), IsEmpty());
}

TEST_F(PageSiteCommandsTest, TheDialogTellsWhatRecognisesThePageShown)
{
    struct Case {
        const char* what;
        State state;
        std::size_t layout;
        std::string url;
        std::string text;
        QString told;
    };
    const std::string inbox = "http://mail.example/ym/ShowFolder?box=Inbox";
    const Case cases[] = {
        {"the layout's inbox", State::Inbox, 0, "https://webmail.example/", "", "This page: Webmail (elastic skin)"},
        {"the layout's sign-in page", State::SignedOut, 0, "https://webmail.example/", "",
         "This page: Webmail (elastic skin)"},
        {"a layout the page script got wrong", State::Inbox, 3, "https://webmail.example/", "",
         "No layout recognises this page"},
        {"a classic inbox", State::Unrecognised, 0, inbox, test::inboxPageText({{"Eve", "Hello"}}),
         "This page: the classic inbox"},
        {"an empty classic inbox", State::Unrecognised, 0, inbox, "<INPUT id=checkmailbutton>",
         "This page: the classic inbox"},
        {"an inbox address showing nothing readable", State::Unrecognised, 0, inbox, "<DIV id=app></DIV>",
         "No layout recognises this page"},
        {"another page", State::Unrecognised, 0, "https://news.example/", test::inboxPageText({{"Eve", "Hello"}}),
         "No layout recognises this page"},
    };
    for (const Case& c : cases) {
        page.state = c.state;
        page.layout = c.layout;
        page.url = c.url;
        page.text = c.text;
        EXPECT_EQ(commands->recognisedPageText(), c.told) << c.what;
    }
}

// The save dialog is made when first opened, not with the window, and then kept: the next
// opening starts in the folder saved to last.
TEST_F(PageSiteCommandsTest, TheSaveDialogIsMadeAtItsFirstOpeningAndKeepsTheFolderSavedTo)
{
    EXPECT_EQ(window->findChild<QFileDialog*>("savePageDialog"), nullptr);
    std::filesystem::create_directories(folder.file("pages"));
    page.text = "page";
    QFileDialog& dialog = commands->saveDialog();
    EXPECT_EQ(dialog.directory().absolutePath().toStdString(), QDir::homePath().toStdString());
    QString secondFolder;
    {
        test::DialogAnswers answers{&dialog};
        answers.then([&](QDialog& shown) {
            dialog.selectFile(QString::fromStdString(folder.file("pages/first.txt")));
            shown.accept();
        });
        answers.then([&](QDialog& shown) {
            secondFolder = dialog.directory().absolutePath();
            shown.reject();
        });
        item("savePageForTesting").trigger();
        item("savePageForTesting").trigger();
    }
    EXPECT_EQ(&commands->saveDialog(), &dialog);
    EXPECT_EQ(window->findChildren<QFileDialog*>().size(), 1);
    EXPECT_EQ(secondFolder.toStdString(), folder.file("pages"));
    EXPECT_EQ(test::readFileBytes(folder.file("pages/first.txt")), "page");
}

TEST_F(PageSiteCommandsTest, SavePageWritesThePageTextExactly)
{
    static constexpr char kBytes[] = "<BODY>caf\xc3\xa9 \x01\r\n\0tail\r\n";
    const std::string bytes(kBytes, sizeof kBytes - 1);
    page.text = bytes;
    QFileDialog& dialog = commands->saveDialog();
    QString offered;
    const std::string path = folder.file("saved.txt");
    {
        test::DialogAnswers answers{&dialog};
        answers.then([&](QDialog& shown) {
            offered = dialog.findChild<QLineEdit*>("fileNameEdit")->text();
            dialog.selectFile(QString::fromStdString(path));
            shown.accept();
        });
        // Cancelled: nothing is written.
        answers.then([](QDialog& shown) { shown.reject(); });
        item("savePageForTesting").trigger();
        page.text = "changed";
        item("savePageForTesting").trigger();
    }
    EXPECT_EQ(offered, "inbox-page.txt");
    EXPECT_EQ(test::readFileBytes(path), bytes);
    EXPECT_THAT(test::boxTexts(boxes), IsEmpty());

    // A write that fails (the disk full): the error box, and the file it would replace as it was.
    page.text = std::string(4096, 'x');
    {
        const test::FileSizeLimit limit(1000);
        ASSERT_EQ(limit.failure(), "");
        test::DialogAnswers answers{&dialog};
        answers.then([&](QDialog& shown) {
            dialog.selectFile(QString::fromStdString(folder.file("full.txt")));
            shown.accept();
        });
        item("savePageForTesting").trigger();
    }
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(test::readFileBytes(folder.file("full.txt")), "");
}

} // namespace
} // namespace quellix::ui
