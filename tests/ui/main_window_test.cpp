// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window.h"

#include "browser/web_browser.h"
#include "checking/interval_value.h"
#include "platform/single_instance.h"
#include "rules/rule_file.h"
#include "support/dialog_answers.h"
#include "support/event_loop.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/text_contrast.h"
#include "ui/harvest_pane_view.h"
#include "ui/interval_dialog.h"
#include "ui/message_boxes.h"
#include "ui/object_names.h"
#include "ui/rule_list_model.h"
#include "ui/rule_list_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace quellix::ui {
namespace {

namespace names = object_names;

// Builds real main windows on a temporary folder and settings file and checks what a user would
// see in them and what they leave on disk. Tests that need a start page or rule files write them
// first, because the window loads them while it is being constructed. Message boxes do not open:
// an interceptor collects them in a list that the tests read afterwards. Sizes, painting and focus
// are checked after the event loop has run for a while, since Qt delivers much of that work later.
// The last test needs no window and checks the punctuation of box texts.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest()
    {
        // Set before a window exists, because the constructor of the window can already show a
        // box, for instance when index.html is missing.
        setMessageBoxInterceptor([this](const ShownBox& box) { boxes.push_back(box); });
    }
    // The interceptor holds this fixture's address, so it is taken away before the list of boxes
    // is destroyed.
    ~MainWindowTest() override { setMessageBoxInterceptor({}); }

    // Every window a test makes reads the same folder and settings, so a second one starts from
    // what the first one left behind.
    std::unique_ptr<MainWindow> makeWindow()
    {
        MainWindowSetup setup;
        setup.programFolder = folder.path();
        setup.settings = &settings;
        // Autostart is given a path inside the temporary folder rather than the desktop's own.
        setup.autostart = Autostart(folder.file("autostart"));
        return std::make_unique<MainWindow>(std::move(setup));
    }

    // A failed ASSERT here leaves only this helper; the test that called it goes on, with the
    // failure recorded.
    void showAndSettle(MainWindow& window)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Lets events that were posted by the show, such as late layout requests, be handled
        // before a test measures anything.
        QTest::qWait(50);
    }

    std::string ruleFile(RuleListId id) const { return folder.file(std::string(ruleFileName(id))); }

    // Must stay above the settings: members are built in the order of their declaration, and the
    // settings' path is made from this folder.
    test::TempFolder folder;
    SettingsStore settings{folder.file("config/settings.reg")};
    // Holds the boxes in the order they were shown. Tests that provoke several rounds of boxes
    // clear it between them.
    std::vector<ShownBox> boxes;
};

// Looks the controls up by object name, with findChild searching the whole tree below the window.
// The window is never shown here, so captions, hints and sizes have to be right as soon as it is
// constructed.
TEST_F(MainWindowTest, EveryControlIsThereByName)
{
    // Without a start page the constructor reports an error, and the check at the end that no box
    // was shown would fail.
    test::writeFileBytes(folder.file("index.html"), "<p>start</p>");
    const auto window = makeWindow();
    EXPECT_EQ(window->objectName(), "Form1");
    EXPECT_EQ(window->windowTitle(), "Quellix");
    for (const char* name :
         {"mWB",         "lv",        "sender_lv",  "spam_lv",    "ListView1",  "ListView2",  "ListView3",
          "Panel1",      "Panel2",    "Panel3",     "Splitter1",  "Splitter2",  "Splitter3",  "Splitter4",
          "Splitter5",   "Splitter6", "ToolBar1",   "StatusBar1", "MainMenu1",  "Timer1",     "StatusBarTimer",
          "JvTrayIcon1", "TrayMenu",  "PopupMenu1", "PopupMenu2", "PopupMenu3", "PopupMenu4", "ToolButton8"})
        EXPECT_NE(window->findChild<QObject*>(name), nullptr) << name;

    const struct {
        const char* name;
        const char* caption;
        const char* hint;
    } buttons[] = {
        {"ToolButton1", "Yahoo", "Go to Yahoo mail page."},
        {"ToolButton3", "Get info",
         "Get emails info from inbox page or if you are in address list page this will get all your contact names."},
        {"ToolButton14", "Unkn Only", "Show only  unknown senders and emails."},
        {"ToolButton4", "Add", "Add a spam filter"},
        {"ToolButton2", "Run", "Delete spam from current web page. (Ctrl+R)"},
        {"ToolButton6", "Back", "Go back."},
        {"ToolButton7", "Forward", "Go forward."},
        {"ToolButton13", "Refresh", "Refresh browser page. (F5)"},
        {"ToolButton9", "Stop", "Stop."},
        {"ToolButton10", "Start Chk", "Start anti-spam loop. (Ctrl+L)"},
        {"ToolButton12", "Stop Chk", "Stop anti-spam loop (Ctrl+Shift+L)"},
        {"ToolButton11", "Tools", ""},
    };
    for (const auto& b : buttons) {
        const auto* button = window->findChild<QToolButton*>(b.name);
        // Stops the test at a missing button, since the lines below dereference it.
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), b.caption);
        EXPECT_EQ(button->toolTip(), b.hint) << b.name;
        EXPECT_EQ(button->size(), QSize(56, 36)) << b.name;
    }
    // At the start no loop is running: the start button is up and the stop button cannot be
    // pressed.
    EXPECT_TRUE(window->findChild<QToolButton*>(names::kStartLoopButton)->isCheckable());
    EXPECT_FALSE(window->findChild<QToolButton*>(names::kStartLoopButton)->isChecked());
    EXPECT_FALSE(window->findChild<QToolButton*>(names::kStopLoopButton)->isEnabled());

    // The two spaces at the end belong to the caption and are compared as well; the test of the
    // screen reader names trims them.
    EXPECT_EQ(window->findChild<QGroupBox*>(names::kFriendsBox)->title(), "Friends list  ");
    EXPECT_EQ(window->findChild<QGroupBox*>(names::kNotFriendsBox)->title(), "Not Friend list  ");
    EXPECT_EQ(window->findChild<QGroupBox*>(names::kSpamBox)->title(), "Spam");
    EXPECT_EQ(window->findChild<QGroupBox*>(names::kNotSpamBox)->title(), "Not Spam");
    EXPECT_EQ(window->ruleList(RuleListId::Friends).model()->headerData(0, Qt::Horizontal), "Sender name");
    EXPECT_EQ(window->ruleList(RuleListId::Spam).model()->headerData(0, Qt::Horizontal), "Title");
    EXPECT_EQ(window->findChild<QTreeWidget*>(names::kTitlesPane)->headerItem()->text(0),
              "Titles - Double click or drag and drop to add to Spam section.");
    EXPECT_EQ(window->findChild<QTreeWidget*>(names::kSendersPane)->headerItem()->text(0),
              "Senders - Double click or drag and drop to add to Friends section.");

    EXPECT_EQ(window->statusText(StatusPanel::Yesterday), "Yesterday: 0");
    EXPECT_EQ(window->statusText(StatusPanel::DayCount), "Current day: 0");
    EXPECT_EQ(window->statusText(StatusPanel::Countdown), "");
    QStringList trayItems;
    for (const QAction* action : window->findChild<QMenu*>(names::kTrayMenu)->actions())
        trayItems << action->text();
    // Comparing whole lists checks the order of the items and that there are no others.
    EXPECT_EQ(trayItems, QStringList({"Show", "Hide", "Exit"}));
    QStringList popupItems;
    for (const QAction* action : window->findChild<QMenu*>(names::kFriendsPopup)->actions())
        popupItems << action->objectName();
    EXPECT_EQ(popupItems, QStringList({"Add2", "Edit3", "Delete3"}));
    EXPECT_TRUE(boxes.empty());
}

// Grabs the toolbar as a picture under three palettes in turn and reads its pixels, because a
// gradient or a caption colour set by a style cannot be read back from the widget's properties
// alone.
TEST_F(MainWindowTest, TheToolbarKeepsItsDrawnGradientOnALightPaletteAndItsCaptionsReadOnADarkOne)
{
    const auto window = makeWindow();
    showAndSettle(*window);
    auto* toolbar = window->findChild<QToolBar*>(names::kToolbar);
    ASSERT_NE(toolbar, nullptr);
    const QColor drawnTop(0xfd, 0xfd, 0xfd);
    const QColor drawnBottom(0xc9, 0xd6, 0xea);
    const QPalette dark = test::darkPalette();
    // The palette changes as a desktop changes it: for the whole program, until the test ends.
    const struct PaletteBack {
        // Filled when the object is made, before the first setPalette below. The destructor puts
        // it back even when a failed ASSERT leaves the test early, so later tests do not inherit
        // the dark palette.
        QPalette desktop = QApplication::palette();
        ~PaletteBack() { QApplication::setPalette(desktop); }
    } paletteBack;
    const QPalette& desktop = paletteBack.desktop;
    // The light palette comes a second time to show that the gradient returns after a dark
    // palette, and is not just left over from construction.
    const struct {
        const char* name;
        QPalette palette;
        bool drawnGradient;
    } palettes[] = {
        {"the desktop's palette", desktop, true},
        {"a dark palette", dark, false},
        {"the desktop's palette again", desktop, true},
    };
    for (const auto& p : palettes) {
        SCOPED_TRACE(p.name);
        QApplication::setPalette(p.palette);
        // Handles the events that the palette change has posted, so that the grab shows the new
        // colours.
        QTest::qWait(0);
        // Right of the last button the toolbar shows nothing but its background.
        const QImage picture = toolbar->grab().toImage();
        // Counted from the right edge: a picture 600 pixels wide is read at column 597.
        const int x = picture.width() - 3;
        const QColor top = picture.pixelColor(x, 0);
        const QColor bottom = picture.pixelColor(x, picture.height() - 1);
        if (p.drawnGradient) {
            EXPECT_TRUE(test::nearlyColour(top, drawnTop)) << top.name().toStdString();
            EXPECT_TRUE(test::nearlyColour(bottom, drawnBottom)) << bottom.name().toStdString();
        } else {
            EXPECT_TRUE(test::nearlyColour(top, dark.color(QPalette::Button))) << top.name().toStdString();
        }
        for (QToolButton* button : toolbar->findChildren<QToolButton*>()) {
            // A disabled button, as "Stop Chk" is at the start, is drawn in the disabled colours
            // and would not match ButtonText. Hidden buttons and those without text have no
            // caption to read.
            if (!button->isVisible() || !button->isEnabled() || button->text().isEmpty())
                continue;
            SCOPED_TRACE(button->text().toStdString());
            // The caption stands under the icon, at the foot of the button.
            const int captionHeight = QFontMetrics(button->font()).height();
            // In a button 36 pixels high with a font 14 pixels high, the caption's strip runs from
            // row 22 to the lower edge.
            const QRect caption(0, button->height() - captionHeight, button->width(), captionHeight);
            const test::TextReading reading = test::readText(*toolbar, *button, QPalette::ButtonText, caption);
            EXPECT_GE(reading.worstContrast, 4.5);
            // The captions' small font is smoothed into its background more than a label's.
            EXPECT_LE(reading.closestToText, 120) << "the caption is not drawn in its palette's colour";
        }
    }
}

// The rows of `picture` where something darker than its lightest colour by far is drawn: the
// first and the last.
std::pair<int, int> inkedRows(const QImage& picture)
{
    // The first pass finds the background as the greatest grey value, from 0 to 255. The second
    // can then measure ink against it without knowing the header's colour.
    int lightest = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            lightest = std::max(lightest, qGray(picture.pixel(x, y)));
    }
    // Stays -1 when no pixel is dark enough, so a blank picture gives {-1, -1}, which the caller
    // checks before using the rows.
    int first = -1;
    int last = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // With a background of 250, a grey below 122 counts as ink. A background of 128 or
            // darker can never yield any, so this works only for dark text on a light ground.
            if (qGray(picture.pixel(x, y)) < lightest - 128) {
                first = first < 0 ? y : first;
                last = y;
            }
        }
    }
    return {first, last};
}

// Works out from the font's metrics how many lines each caption needs at the given width. It then
// checks both the height of the header and the rows really painted, since a header can be high
// enough and still draw a single cut line.
TEST_F(MainWindowTest, ThePanesCaptionsShowWholeInANarrowAndAWideWindowAndAtALargerFont)
{
    const auto window = makeWindow();
    showAndSettle(*window);
    const QFont designed = window->font();
    QFont larger = designed;
    larger.setPointSizeF(designed.pointSizeF() * 1.6);
    // Whether the caption fits on one line depends on the width in these cases and not on the
    // font; the larger font only makes the lines higher.
    const struct {
        const char* what;
        int width;
        QFont font;
        bool oneLine;
    } cases[] = {
        {"a narrow window", 640, designed, false},
        {"a wide window", 1600, designed, true},
        {"a narrow window at a larger font", 640, larger, false},
        {"a wide window at a larger font", 1600, larger, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window->setFont(c.font);
        window->resize(c.width, 755);
        // The two panes share the window's width, as a user may drag them.
        auto* panes = window->findChild<QSplitter*>(names::kPanesSplitter);
        // The splitter shares out its real width in proportion to these numbers, so equal values
        // give equal panes even though the handle takes some pixels.
        panes->setSizes({c.width / 2, c.width / 2});
        QTest::qWait(50);
        for (HarvestPaneView* pane : {&window->sendersPane(), &window->titlesPane()}) {
            SCOPED_TRACE(pane->objectName().toStdString());
            QHeaderView* header = pane->header();
            const QString caption = pane->headerItem()->text(0);
            const QFontMetrics metrics(header->font());
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            // The style keeps a margin on both sides of the text: a section of 320 pixels with a
            // margin of 4 leaves 312 for the caption.
            const int textWidth = header->sectionSize(0) - 2 * margin;
            const bool fitsOnOneLine = metrics.horizontalAdvance(caption) <= textWidth;
            // Confirms that the case really is the one it claims to be. Otherwise a different font
            // could turn the narrow cases into one-line cases and the wrapping would go untested.
            EXPECT_EQ(fitsOnOneLine, c.oneLine) << textWidth;
            // The height of 10000 is only a bound that the text never reaches; the width alone
            // decides where it wraps.
            const int wrappedHeight =
                metrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, caption).height();
            // Adding half a line rounds to the nearest whole number, as the bounding height need
            // not be an exact multiple of the spacing. With a spacing of 15, a height of 32 gives
            // (32 + 7) / 15 = 2 lines.
            const int lines = (wrappedHeight + metrics.lineSpacing() / 2) / metrics.lineSpacing();
            EXPECT_GE(header->height(), lines * metrics.lineSpacing()) << lines << " lines do not fit";
            // Drawn on every line it needs, not cut to one.
            const auto [top, bottom] = inkedRows(header->grab().toImage());
            ASSERT_GE(top, 0) << "no caption drawn";
            // For two lines with a spacing of 15 and an ascent of 12 the ink must span at least 15
            // + 6 = 21 rows, more than a single line of that font covers.
            EXPECT_GE(bottom - top + 1, (lines - 1) * metrics.lineSpacing() + metrics.ascent() / 2)
                << lines << " lines";
            // On one line the header is as high as any list's header in the same font.
            if (fitsOnOneLine) {
                // The list's header serves as the measure, so the expected height follows the
                // style and the font instead of being a fixed number.
                EXPECT_EQ(header->height(), window->ruleList(RuleListId::Friends).header()->height());
            }
        }
    }
}

// Changes only the text of the header item, with no resize, so the height has to follow the
// caption by itself.
TEST_F(MainWindowTest, TheSendersPanesHeaderFollowsTheLinesOfACaptionThatChanges)
{
    const auto window = makeWindow();
    showAndSettle(*window);
    window->resize(640, 755);
    // The same narrow halves as in the test before, where the long captions do not fit on one
    // line.
    window->findChild<QSplitter*>(names::kPanesSplitter)->setSizes({320, 320});
    QTest::qWait(50);
    HarvestPaneView& senders = window->sendersPane();
    const int oneLine = window->ruleList(RuleListId::Friends).header()->height();
    // "Get info" on the contacts page and a check of the inbox change the caption in place.
    const struct {
        const char* what;
        QString caption;
        bool wraps;
    } captions[] = {
        {"a short caption", QStringLiteral("Senders"), false},
        {"the contacts page's", HarvestPaneView::contactsCaption(), true},
        {"a short one again", QStringLiteral("Senders"), false},
        {"the inbox's", HarvestPaneView::sendersCaption(), true},
    };
    for (const auto& c : captions) {
        SCOPED_TRACE(c.what);
        senders.headerItem()->setText(0, c.caption);
        // One round of the event loop is all the header gets to take its new height.
        QTest::qWait(0);
        if (c.wraps) {
            EXPECT_GT(senders.header()->height(), oneLine);
        } else {
            EXPECT_EQ(senders.header()->height(), oneLine);
        }
    }
}

TEST_F(MainWindowTest, TheOptionsMenuHoldsMailAccountsAfterStartWithWindows)
{
    test::writeFileBytes(folder.file("index.html"), "<p>start</p>");
    const auto window = makeWindow();
    QMenu* options = nullptr;
    for (QAction* title : window->menuBar()->actions()) {
        // By default iconText is the text without its '&', so the menu is found whichever letter
        // is marked for Alt.
        if (title->iconText() == QStringLiteral("Options"))
            options = title->menu();
    }
    ASSERT_NE(options, nullptr);
    std::vector<QString> items;
    for (const QAction* item : options->actions())
        items.push_back(item->objectName() + u' ' + item->text());
    // The whole list is compared, so a further item, a separator included, or another order fails
    // as well.
    EXPECT_EQ(items, (std::vector<QString>{QStringLiteral("Startwithwindows1 Start with windows"),
                                           QStringLiteral("MailAccounts Mail accounts\u2026"),
                                           QStringLiteral("webmailAddress Webmail address\u2026")}));
    // The window's own action must be the very object in the menu, so that enabling it or giving
    // it a shortcut acts on the item the user sees.
    EXPECT_EQ(window->actions().mailAccounts, options->actions().value(1));
}

TEST_F(MainWindowTest, TheMenuBarsCaptionsShowAsTheyWereWithAnAltLetterEach)
{
    const auto window = makeWindow();
    QStringList shown;
    // Collects the letters seen so far, in lower case, because Alt does not tell "F" from "f".
    QSet<QChar> letters;
    for (const QAction* title : window->menuBar()->actions()) {
        shown << title->iconText();
        const QString caption = title->text();
        const qsizetype mark = caption.indexOf(u'&');
        // Has to stop the test: without a mark the index would be -1, and the letter after it
        // would be taken from the start of the caption.
        ASSERT_GE(mark, 0) << caption.toStdString();
        EXPECT_EQ(caption.count(u'&'), 1) << caption.toStdString();
        // Alt and the letter open the menu; no two menus share a letter.
        const QChar letter = caption.at(mark + 1).toLower();
        EXPECT_FALSE(letters.contains(letter)) << caption.toStdString();
        letters.insert(letter);
    }
    // Only the first and the last place are fixed; View and Options may stand anywhere between
    // them.
    EXPECT_TRUE(shown.startsWith("File")) << shown.join(u',').toStdString();
    EXPECT_TRUE(shown.contains("View") && shown.contains("Options") && shown.endsWith("Help"))
        << shown.join(u',').toStdString();
}

// Sends real key events and counts the triggered signals of all the commands after each one, so a
// key that fires a second command is caught, as is one that does nothing.
TEST_F(MainWindowTest, TheRepeatedCommandsHaveTheirKeys)
{
    const auto window = makeWindow();
    showAndSettle(*window);
    window->activateWindow();
    // A shortcut of a window works only while that window is active, so the keys must wait for
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // "Stop Chk" is enabled while the loop runs; its key is tried as it would be then.
    window->actions().stopLoop->setEnabled(true);
    const MainWindowActions& actions = window->actions();
    const struct {
        QKeySequence key;
        QAction* command;
    } keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_R), actions.run},
        {QKeySequence(Qt::CTRL | Qt::Key_L), actions.startLoop},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), actions.stopLoop},
        {QKeySequence(Qt::Key_F5), actions.refresh},
        {QKeySequence(Qt::Key_F1), actions.help},
        {QKeySequence(Qt::CTRL | Qt::Key_M), actions.mailAccounts},
    };
    // The spies are held by pointer because a QSignalSpy is a QObject and cannot be copied or
    // moved into the vector.
    std::vector<std::unique_ptr<QSignalSpy>> triggered;
    for (const auto& k : keys)
        triggered.push_back(std::make_unique<QSignalSpy>(k.command, &QAction::triggered));
    // Typed where the user's keys go most of the time: into the page of the browser.
    window->browser().setFocus();
    QWidget& page = window->browser();
    // The focus may land on a widget inside the browser instead of on the browser itself, and
    // perhaps only after a while, so both are accepted for up to ten seconds.
    ASSERT_TRUE(test::runUntil(
        [&page] {
            QWidget* focus = QApplication::focusWidget();
            return focus != nullptr && (focus == &page || page.isAncestorOf(focus));
        },
        std::chrono::seconds(10)));
    // The counts add up over the rounds. After the third key, with pressed at 2, the first three
    // commands must stand at 1 and the other three at 0.
    for (std::size_t pressed = 0; pressed < std::size(keys); ++pressed) {
        const std::string name = keys[pressed].key.toString().toStdString();
        // The focus widget is asked for anew each time, so a key goes to wherever the command
        // before it left the focus.
        QTest::keySequence(QApplication::focusWidget(), keys[pressed].key);
        // That command once, and no other.
        for (std::size_t i = 0; i < std::size(keys); ++i)
            EXPECT_EQ(triggered[i]->count(), i <= pressed ? 1 : 0)
                << name << " then " << keys[i].command->objectName().toStdString();
    }
    // The keys the menus show beside their items.
    EXPECT_EQ(actions.help->shortcut(), QKeySequence(QKeySequence::HelpContents));
    EXPECT_EQ(actions.mailAccounts->shortcut().toString(QKeySequence::NativeText), "Ctrl+M");
}

TEST_F(MainWindowTest, EveryListIsNamedForAScreenReaderByItsCaption)
{
    const auto window = makeWindow();
    const struct {
        RuleListId id;
        const char* box;
    } lists[] = {{RuleListId::Spam, names::kSpamBox},
                 {RuleListId::NotSpam, names::kNotSpamBox},
                 {RuleListId::Friends, names::kFriendsBox},
                 {RuleListId::NotFriends, names::kNotFriendsBox}};
    for (const auto& list : lists) {
        // Trimmed because some captions end in spaces that serve only the look of the box.
        const QString caption = window->findChild<QGroupBox*>(list.box)->title().trimmed();
        // Without this, an empty caption would match an empty accessible name and the check would
        // pass with nothing to read out.
        EXPECT_FALSE(caption.isEmpty()) << list.box;
        EXPECT_EQ(window->ruleList(list.id).accessibleName(), caption) << list.box;
    }
}

// Only two of the four rule files exist. The lists without a file must come up empty, with no box
// and without the file being created.
TEST_F(MainWindowTest, StartLoadsTheListsAndWritesNothing)
{
    test::writeFileBytes(folder.file("index.html"), "<p>start</p>");
    writeRuleFile({{"cheap", false}, {"Viagra Now", true}}, ruleFile(RuleListId::Spam));
    writeRuleFile({{"Ann Lee", true}}, ruleFile(RuleListId::Friends));
    // Taken before the window is made, so anything that construction or showing adds to the folder
    // is noticed.
    const auto before = test::fileNamesIn(folder.path());
    const std::string spamBytes = test::readFileBytes(ruleFile(RuleListId::Spam));

    const auto window = makeWindow();
    showAndSettle(*window);

    EXPECT_EQ(window->ruleBook()[RuleListId::Spam], (RuleList{{"cheap", false}, {"Viagra Now", true}}));
    EXPECT_EQ(window->ruleBook()[RuleListId::Friends], (RuleList{{"Ann Lee", true}}));
    EXPECT_TRUE(window->ruleBook()[RuleListId::NotSpam].empty());
    EXPECT_TRUE(window->ruleBook()[RuleListId::NotFriends].empty());
    EXPECT_EQ(test::fileNamesIn(folder.path()), before); // no list file created
    // The file names alone would not show a list that was rewritten with other contents, so the
    // bytes are compared too.
    EXPECT_EQ(test::readFileBytes(ruleFile(RuleListId::Spam)), spamBytes);
    EXPECT_TRUE(boxes.empty());
}

// A change of selection or of the current entry is no change of the list: it writes nothing.
// (Before the rule book, every such move rewrote the file.)
TEST_F(MainWindowTest, ListChangesRewriteTheFileOnlyWhileTheWindowShows)
{
    test::writeFileBytes(folder.file("index.html"), "<p>start</p>");
    writeRuleFile({{"cheap", false}, {"offer", false}}, ruleFile(RuleListId::Spam));
    const auto window = makeWindow();
    showAndSettle(*window);
    RuleListView& spam = window->ruleList(RuleListId::Spam);
    RuleListModel& model = spam.ruleModel();
    // A reference to the live list, not a copy, so the comparison near the end sees the changes
    // made after this line.
    const RuleList& entries = window->ruleBook()[RuleListId::Spam];
    // Reads the file anew at each call, so it tells what was written and not what the window holds
    // in memory.
    const auto onDisk = [this] {
        RuleList list;
        loadRuleFile(list, ruleFile(RuleListId::Spam));
        return list;
    };

    // Goes through the model as a click on the check box does. The change must be in the file as
    // soon as the call returns, with no wait between.
    model.setData(model.index(1), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(onDisk(), (RuleList{{"cheap", false}, {"offer", true}}));

    window->hideWindow();
    model.setData(model.index(0), Qt::Checked, Qt::CheckStateRole);
    // This entry exists only in memory for now; it becomes row 2, which the selection and the last
    // change below use.
    window->ruleBook().append(RuleListId::Spam, {{"added while hidden", false}});
    EXPECT_EQ(onDisk(), (RuleList{{"cheap", false}, {"offer", true}}));

    window->showWindow();
    // Showing the window again and moving about in the list must not write the changes made while
    // it was hidden.
    spam.setCurrentIndex(model.index(2));
    spam.selectRows({0, 1});
    EXPECT_EQ(onDisk(), (RuleList{{"cheap", false}, {"offer", true}}));
    model.setData(model.index(2), Qt::Checked, Qt::CheckStateRole); // the next change writes them all
    // Compares the file with the list in memory first, and then with the entries spelled out, so
    // an error common to both is found too.
    EXPECT_EQ(onDisk(), entries);
    EXPECT_EQ(onDisk(), (RuleList{{"cheap", true}, {"offer", true}, {"added while hidden", true}}));
}

// Sends the header's click signal directly. A rule list must be sorted in memory and in its file,
// while a harvest pane is sorted only on the screen.
TEST_F(MainWindowTest, AHeaderClickSortsOnceAndWritesARuleList)
{
    test::writeFileBytes(folder.file("index.html"), "<p>start</p>");
    writeRuleFile({{"pills", false}, {"Cheap", true}, {"offer", false}}, ruleFile(RuleListId::Spam));
    const auto window = makeWindow();
    showAndSettle(*window);
    RuleListView& spam = window->ruleList(RuleListId::Spam);
    const RuleList& entries = window->ruleBook()[RuleListId::Spam];

    emit spam.header()->sectionClicked(0);
    // The check marks move with their texts: "Cheap" was the second entry and keeps its mark as
    // the first.
    const RuleList sorted{{"Cheap", true}, {"offer", false}, {"pills", false}};
    EXPECT_EQ(entries, sorted);
    RuleList onDisk;
    loadRuleFile(onDisk, ruleFile(RuleListId::Spam));
    EXPECT_EQ(onDisk, sorted);

    // This text would come first in sorted order, so finding it last proves that the click sorted
    // once and left no lasting sorting on.
    window->ruleBook().append(RuleListId::Spam, {{"a later one", false}}); // goes to the end, unsorted
    EXPECT_EQ(entries.back().text, "a later one");

    auto* titles = window->findChild<HarvestPaneView*>(names::kTitlesPane);
    titles->appendCaption("zebra");
    titles->appendCaption("apple");
    // Taken after the rule list was written, so only files made by the click on the pane's header
    // would count.
    const auto namesBefore = test::fileNamesIn(folder.path());
    emit titles->header()->sectionClicked(0);
    EXPECT_EQ(titles->captions(), (std::vector<std::string>{"apple", "zebra"}));
    EXPECT_EQ(test::fileNamesIn(folder.path()), namesBefore);
}

// The boxes are there as soon as makeWindow returns, since loading happens in the constructor.
// Each part ends with a usable window in spite of the error.
TEST_F(MainWindowTest, StartFailuresAreShownAndTheProgramRunsOn)
{
    // No start page.
    {
        const auto window = makeWindow();
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].caption, "Quellix");
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(boxes[0].text.toStdString(),
                  "Cannot open file \"" + folder.file("index.html") + "\". File not found.");
    }
    // A start page too large for the browser (1.2 MB of markup): told the same way.
    {
        // The box of the first part is still in the list and would spoil the count.
        boxes.clear();
        std::string large;
        // Each line is 21 bytes, so the loop stops after 58515 of them, at 1228815 bytes, just
        // past the limit of 1228800.
        while (large.size() < 1200 * 1024)
            large += "<p>Hello, world!</p>\n";
        test::writeFileBytes(folder.file("index.html"), large);
        const auto window = makeWindow();
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(boxes[0].text.toStdString(),
                  "Cannot open file \"" + folder.file("index.html") + "\". The page is too large to show.");
    }
    // A list file that cannot be read stops the loading there: the lists after it and the
    // start page are not loaded.
    boxes.clear();
    // A good start page again, so the one box expected below can come only from the list file.
    test::writeFileBytes(folder.file("index.html"), "<p>start</p>");
    writeRuleFile({{"kept", false}}, ruleFile(RuleListId::Spam));
    writeRuleFile({{"Ann", true}}, ruleFile(RuleListId::Friends));
    // A folder in the place of the file cannot be read as one, even by root, whom file permissions
    // would not stop.
    ASSERT_EQ(::mkdir(ruleFile(RuleListId::NotSpam).c_str(), 0700), 0);
    const auto window = makeWindow();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, "File access denied.");
    // Shows the order of loading: Spam comes before NotSpam and is kept, while Friends comes after
    // it and stays empty although its file holds an entry.
    EXPECT_EQ(window->ruleBook()[RuleListId::Spam].size(), 1U);
    EXPECT_TRUE(window->ruleBook()[RuleListId::Friends].empty());
}

// The first window lives in a block of its own, so it is gone before the settings are read and a
// second window is built from them.
TEST_F(MainWindowTest, ClosingHidesOrMinimizesAndExitKeepsTheLayout)
{
    test::writeFileBytes(folder.file("index.html"), "<p>start</p>");
    {
        const auto window = makeWindow();
        showAndSettle(*window);
        window->close();
        QTest::qWait(20);
        // No tray here (headless): the window is minimized rather than lost.
        EXPECT_TRUE(window->isMinimized() || !window->isVisible());
        EXPECT_FALSE(settings.readNumber("Software\\Quellix", "Panel2_Width")); // hiding saves nothing

        window->showWindow();
        window->resize(900, 700);
        QTest::qWait(20);
        auto* left = window->findChild<QSplitter*>(names::kSenderListsAndRestSplitter);
        // The second pane gets what is left, so the sum stays the same and the splitter has no
        // need to scale the 230. Panes of 169 and 725 become 230 and 664.
        left->setSizes({230, left->sizes().value(0) + left->sizes().value(1) - 230});
        auto* right = window->findChild<QSplitter*>(names::kTitleListsSplitter);
        right->setSizes({200, right->sizes().value(0) + right->sizes().value(1) - 200});
        // The layout is saved here, unlike at the close above.
        window->exitProgram();
    }
    EXPECT_EQ(settings.readNumber("Software\\Quellix", "Panel2_Width"), 230U);
    EXPECT_EQ(settings.readNumber("Software\\Quellix", "GroupBox1_Height"), 200U);
    EXPECT_EQ(settings.readNumber("Software\\Quellix", "FormVersion"), 0U);

    const auto again = makeWindow();
    showAndSettle(*again);
    // The saved width must come back exactly, which shows that the value is both read and applied,
    // and not altered by the first layout.
    EXPECT_EQ(again->findChild<QWidget*>(names::kSenderListsPanel)->width(), 230);
    EXPECT_EQ(again->findChild<QWidget*>(names::kSpamBox)->height(), 200);
    EXPECT_EQ(again->findChild<QWidget*>(names::kTitleListsPanel)->width(), 169); // never changed
}

// The panes have their sizes before the window reaches the screen, so the page in the browser
// is laid out once, at the size it keeps, rather than once more just after it showed; and the
// browser is given that size once, not one size for each splitter as it takes its own.
TEST_F(MainWindowTest, ThePanesHaveTheirSizesBeforeTheWindowShows)
{
    // Watches the browser from outside and counts its resize events.
    class ResizeCount : public QObject {
    public:
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::Resize ? 1 : 0;
            // False passes the event on, so the browser is still resized as usual while it is
            // being counted.
            return false;
        }
    };
    struct Case {
        const char* name;
        // Written to the settings before the window is made; an empty list leaves the designed
        // sizes in force.
        std::vector<std::pair<const char*, std::uint32_t>> kept;
        int panel2Width;
        int panel1Width;
        int groupBox3Height;
    };
    // The designed sizes must be tried first: the settings are shared by both rounds, and the
    // values written for the second case would remain.
    const Case cases[] = {
        {"the designed sizes", {}, 169, 169, 290},
        {"kept sizes", {{"Panel2_Width", 231}, {"Panel1_Width", 187}, {"GroupBox3_Height", 244}}, 231, 187, 244},
    };
    test::writeFileBytes(folder.file("index.html"), "<p>start</p>");
    for (const Case& c : cases) {
        for (const auto& [name, value] : c.kept)
            settings.write("Software\\Quellix", name, value);
        const auto window = makeWindow();
        ResizeCount resizes;
        // Installed after construction, so only what happens from show() on is counted.
        window->findChild<QWidget*>(names::kBrowser)->installEventFilter(&resizes);
        window->show();
        // Read straight after show(), before the event loop runs again, to separate the one resize
        // that belongs to showing from any that come later.
        const int atShow = resizes.count;
        EXPECT_EQ(atShow, 1) << c.name;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get())) << c.name;
        QTest::qWait(50);
        EXPECT_EQ(resizes.count, atShow) << c.name;
        EXPECT_EQ(window->findChild<QWidget*>(names::kSenderListsPanel)->width(), c.panel2Width) << c.name;
        EXPECT_EQ(window->findChild<QWidget*>(names::kTitleListsPanel)->width(), c.panel1Width) << c.name;
        EXPECT_EQ(window->findChild<QWidget*>(names::kFriendsBox)->height(), c.groupBox3Height) << c.name;
    }
}

TEST_F(MainWindowTest, TheTrayIconShowsWithoutATrayAndAClickOnItShowsTheWindow)
{
    test::writeFileBytes(folder.file("index.html"), "<p>start</p>");
    // The test means something only without a tray. On a desktop that has one it stops here
    // instead of passing for the wrong reason.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()); // headless: no tray yet
    const auto window = makeWindow();
    auto* icon = window->findChild<QSystemTrayIcon*>(names::kTrayIcon);
    ASSERT_NE(icon, nullptr);
    // A tray that comes later (the panel starting after Quellix) finds the icon shown.
    EXPECT_TRUE(icon->isVisible());

    const struct {
        QSystemTrayIcon::ActivationReason reason;
        bool shows;
    } clicks[] = {
        {QSystemTrayIcon::Trigger, true},
        {QSystemTrayIcon::DoubleClick, true},
        {QSystemTrayIcon::Context, false}, // the right button opens the tray menu
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.reason);
        // Hidden before each click, so that a window found visible afterwards was shown by that
        // click.
        window->hideWindow();
        emit icon->activated(c.reason);
        EXPECT_EQ(window->isVisible(), c.shows);
    }
}

// The request arrives while an operation holds the gate. It must be kept until the gate is free
// and then be answered once.
TEST_F(MainWindowTest, AnotherStartIsAnsweredAfterTheWorkInHand)
{
    test::writeFileBytes(folder.file("index.html"), "<p>start</p>");
    const auto window = makeWindow();
    showAndSettle(*window);
    window->hideWindow();
    {
        // A check holds the gate while it waits for the browser.
        const browser::OperationGate::Hold check(window->gate());
        window->anotherStartRequested();
        // Gives a premature answer time to appear; checking at once would prove nothing about work
        // done from the event loop.
        test::runFor(std::chrono::milliseconds(100));
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(window->isVisible());
    }
    // The hold ended with the block above, so from here on the answer may come.
    ASSERT_TRUE(test::runUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].caption, "Quellix");
    EXPECT_EQ(boxes[0].text, "");
    EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    EXPECT_TRUE(window->isVisible());
}

// The second start happens inside the interceptor, that is, while the window's constructor is
// still waiting on its first box. The answer must come even then.
TEST_F(MainWindowTest, AnotherStartIsAnsweredWhileABoxOfTheStartIsOpen)
{
    // No start page: the start shows its error box; while it is open, the program is started
    // again.
    const test::TempFolder runtime;
    // Uses a runtime folder of its own, so a copy of the program running on the same machine does
    // not get in the way.
    SingleInstance running(QStringLiteral("Quellix"), QStringLiteral("Quellix_1"),
                           QString::fromStdString(runtime.path()));
    ASSERT_TRUE(running.claim());
    // Takes the place of the fixture's interceptor, whose destructor clears this one as well.
    setMessageBoxInterceptor([&](const ShownBox& box) {
        boxes.push_back(box);
        // Only the first box starts the program again. Otherwise the box that answers would start
        // it once more, and so on.
        if (boxes.size() != 1)
            return;
        SingleInstance later(QStringLiteral("Quellix"), QStringLiteral("Quellix_1"),
                             QString::fromStdString(runtime.path()));
        // The claim must fail because the running instance holds the name; this attempt is what
        // brings about the answer.
        EXPECT_FALSE(later.claim());
        // The box stays open until the answer came, or for a while.
        test::runUntil([&] { return boxes.size() > 1; });
    });
    // Filled in by hand because makeWindow sets no instance, and without one the window could not
    // hear of the second start.
    MainWindowSetup setup;
    setup.programFolder = folder.path();
    setup.settings = &settings;
    setup.autostart = Autostart(folder.file("autostart"));
    setup.instance = &running;
    const MainWindow window(std::move(setup));
    // Both boxes came during construction, the error first and the answer second; the icons tell
    // them apart.
    ASSERT_EQ(boxes.size(), 2U);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[1].text, "");
    EXPECT_EQ(boxes[1].icon, QMessageBox::NoIcon);
}

// One window goes through all the cases. The normal state comes after two maximized ones, so a
// window that merely remembered being maximized would fail the last case.
TEST_F(MainWindowTest, ShowBringsTheWindowBackInTheStateItHad)
{
    test::writeFileBytes(folder.file("index.html"), "<p>start</p>");
    const auto window = makeWindow();
    showAndSettle(*window);
    const struct {
        const char* how;
        Qt::WindowStates state;
        std::function<void(MainWindow&)> putAway;
    } cases[] = {
        {"maximized, then minimized", Qt::WindowMaximized, [](MainWindow& w) { w.showMinimized(); }},
        {"maximized, then hidden", Qt::WindowMaximized, [](MainWindow& w) { w.hideWindow(); }},
        {"normal, then minimized", Qt::WindowNoState, [](MainWindow& w) { w.showMinimized(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        window->setWindowState(c.state);
        // The window system may apply a state only after a while, so each step is given time
        // before the next one builds on it.
        QTest::qWait(20);
        c.putAway(*window);
        QTest::qWait(20);
        window->showWindow();
        QTest::qWait(20);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMinimized());
        EXPECT_EQ(window->isMaximized(), c.state == Qt::WindowMaximized);
    }
}

// The end of the session while the interval dialog is open: the program's loop ends, and the
// layout and the minutes in the dialog are kept.
TEST_F(MainWindowTest, TheEndOfTheSessionEndsTheProgramAlsoWithADialogOpen)
{
    test::writeFileBytes(folder.file("index.html"), "<p>start</p>");
    const auto window = makeWindow();
    IntervalDialog dialog(settings);
    showAndSettle(*window);
    test::DialogAnswers answers{&dialog};
    answers.then([&](QDialog&) {
        // The value is typed but never confirmed with a button, so only the end of the session can
        // have saved it.
        test::child<QSpinBox>(dialog, "SpinEdit1").setValue(40);
        window->sessionEnded();
    });
    // Opened from a timer so that the program's loop is already running and the dialog's own loop
    // is nested in it. The end of the session has to leave both.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.exec(); });
    // Only for a failure: the loop would otherwise run on.
    QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });

    // Tells a proper end, 0, from the emergency exit above, which returns 1.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(settings.readNumber("Software\\Quellix", "FormVersion"), 0U);
    EXPECT_EQ(checking::readIntervalMinutes(settings), 40);
}

// Checks the rule by character code: a full stop is added when the last character comes after '.',
// which is 46. '!' is 33, ')' 41 and ',' 44, so they get none, while '/' is 47 and turns "path/"
// into "path/.". Digits and letters lie higher, "é" with 233 included. An empty text stays empty.
TEST(MessageBoxes, AFullStopFollowsWhatSortsAfterAFullStop)
{
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"Disk full", "Disk full."}, {"Done.", "Done."}, {"Wait !", "Wait !"}, {"(see log)", "(see log)"},
        {"file 7", "file 7."},       {"", ""},           {"a,", "a,"},         {"path/", "path/."},
        {"caf\u00e9", "caf\u00e9."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withFullStop(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
}

} // namespace
} // namespace quellix::ui
