// SPDX-License-Identifier: GPL-3.0-or-later
// Editing the rule lists on the main window as the user does it: the popup commands with
// their dialogs, the keys, drops, double clicks and the toolbar "Add", and the files they
// leave on disk.
#include "ui/lists_not_read_refusal.h"
#include "ui/object_names.h"
#include "ui/rule_edit_commands.h"

#include "rules/rule_file.h"
#include "support/dialog_answers.h"
#include "support/event_loop.h"
#include "support/file_bytes.h"
#include "support/file_capabilities.h"
#include "support/main_window_readers.h"
#include "support/temp_folder.h"
#include "support/window_controls.h"
#include "ui/add_dialog.h"
#include "ui/add_filter_dialog.h"
#include "ui/dragged_entries.h"
#include "ui/edit_dialog.h"
#include "ui/harvest_pane_view.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/rule_list_model.h"
#include "ui/rule_list_view.h"
#include "ui/sender_address_entries.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <sys/stat.h>
#include <vector>

namespace quellix::ui {
namespace {

namespace names = object_names;

using test::child;
using test::click;
using test::DialogAnswers;

// The add, edit and add filter dialogs share this object name for their text field, so the helpers
// below work on whichever of them a command has opened.
QLineEdit& field(QWidget& dialog)
{
    return child<QLineEdit>(dialog, "Edit1");
}

// Goes through key events, so what is selected is replaced. The edit dialog opens with its whole
// text selected; the two add dialogs open empty.
void type(QWidget& dialog, const QString& text)
{
    QTest::keyClicks(&field(dialog), text);
}

// Return in the text field stands for the dialog's "Add" or "OK" button.
void enter(QWidget& dialog)
{
    QTest::keyClick(&field(dialog), Qt::Key_Return);
}

// A real window with its commands on a temporary folder. Tests trigger menu items, keys and drops,
// answer the dialogs those open, and then compare the list in memory with the file read back from
// disk.
class RuleEditCommandsTest : public ::testing::Test {
protected:
    RuleEditCommandsTest()
    {
        // Boxes are gathered as texts in the order they come, so a test can demand exactly one
        // refusal or none. The lambda keeps a pointer to the fixture, hence the reset in the
        // destructor.
        setMessageBoxInterceptor([this](const ShownBox& box) { boxes.push_back(box.text); });
        // Has to be in place before start() hands the folder to a window as its program folder.
        test::writeFileBytes(folder.file("index.html"), "<p>start</p>");
    }
    ~RuleEditCommandsTest() override { setMessageBoxInterceptor({}); }

    // The window with these lists loaded from their files, showing, and its commands.
    void start(const RuleLists& lists = {})
    {
        // The files are written before the window is built, because the window loads its lists
        // from them. A list given empty gets no file here; a test that starts with none may so
        // begin without the file.
        for (const RuleListId id : kAllRuleLists) {
            if (!lists[id].empty())
                writeRuleFile(lists[id], ruleFile(id));
        }
        MainWindowSetup setup;
        // Rule files, settings and autostart entry all lie in the temporary folder, so nothing of
        // the user who runs the tests is read or changed.
        setup.programFolder = folder.path();
        setup.settings = &settings;
        setup.autostart = Autostart(folder.file("autostart"));
        // The window is replaced before the commands that refer to it. A test that calls start() a
        // second time must therefore reset the commands first and then the window, or the old
        // commands would be left with a destroyed window.
        window = std::make_unique<MainWindow>(std::move(setup));
        commands = std::make_unique<RuleEditCommands>(*window, addDialog, editDialog, addFilterDialog);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    std::string ruleFile(RuleListId id) const { return folder.file(std::string(ruleFileName(id))); }

    // Reads the file anew into a list of its own, so the result owes nothing to what the window
    // holds. What the load returns is not looked at; a test that cares whether the file exists
    // asks for that separately.
    RuleList onDisk(RuleListId id) const
    {
        RuleList list;
        loadRuleFile(list, ruleFile(id));
        return list;
    }

    RuleListView& list(RuleListId id) { return window->ruleList(id); }
    // A reference to the live list, not a snapshot: a test that needs the state from before a
    // command has to copy it.
    const RuleList& entriesOf(RuleListId id) { return window->ruleBook()[id]; }

    // The list holds `entries` again, and nothing else.
    void refill(RuleListId id, const RuleList& newEntries)
    {
        // The numbers of all rows, 0, 1, 2 for three entries, go to the book in one call, so no
        // row number shifts during the removal. Both steps are ordinary changes of the book, which
        // the window sees like those of a command.
        std::vector<std::size_t> rows(entriesOf(id).size());
        std::iota(rows.begin(), rows.end(), std::size_t{0});
        window->ruleBook().remove(id, rows);
        window->ruleBook().append(id, newEntries);
    }

    // Drops these entries onto the list as a drag from the titles pane brings them.
    bool drop(RuleListId id, const RuleList& dropped)
    {
        // Calls the view directly, with no drag by mouse and without Qt's drop events. The titles
        // pane is named as the source because a drop without a known source is refused.
        return list(id).dropFrom(&window->titlesPane(), *draggedEntriesData(dropped));
    }

    // The order of the numbers has no meaning: tests pass them last to first on purpose, and the
    // commands still work in list order.
    static void select(RuleListView& view, std::initializer_list<std::size_t> rows) { view.selectRows(rows); }

    static void select(HarvestPaneView& pane, std::initializer_list<int> rows)
    {
        // Without this, rows selected by an earlier step would stay selected beside the new ones.
        pane.clearSelection();
        for (const int row : rows)
            pane.topLevelItem(row)->setSelected(true);
    }

    // A double click with the mouse on an entry of the view, away from the check box.
    static void doubleClickAt(QAbstractItemView& view, const QRect& rect)
    {
        // Item views get their mouse events on the viewport, and the rectangle is in the
        // viewport's coordinates. Four pixels in from the right edge still lies on the entry.
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 4, rect.center().y()));
    }
    // One overload for each kind of view: the rule lists give the rectangle by model index, the
    // harvest panes by tree item.
    static void doubleClickItem(RuleListView& view, int row)
    {
        doubleClickAt(view, view.visualRect(view.model()->index(row, 0)));
    }
    static void doubleClickItem(HarvestPaneView& pane, int row)
    {
        doubleClickAt(pane, pane.visualItemRect(pane.topLevelItem(row)));
    }

    // Members go in reverse order of declaration: commands, window, dialogs, settings and last the
    // folder. Whoever reorders them must keep each behind what it uses; the settings already take
    // their path from the folder.
    test::TempFolder folder;
    SettingsStore settings{folder.file("config/settings.reg")};
    // The three dialogs live as long as the fixture and serve many commands, so what they
    // remember, such as "Repeat" and the match box, carries over from one command to the next.
    AddDialog addDialog;
    EditDialog editDialog;
    AddFilterDialog addFilterDialog;
    // Held by pointer, as the window can be built only once start() has written the files, and
    // some tests close it and start another.
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<RuleEditCommands> commands;
    std::vector<QString> boxes;
};

// --- popup "Add" ---------------------------------------------------------------------------

TEST_F(RuleEditCommandsTest, PopupAddOfEachListRefusesADuplicateThenAppendsLowerCasedAndWrites)
{
    const struct {
        RuleListId id;
        const char* menuItem;
        const char* caption;
        const char* duplicate;
    } cases[] = {
        {RuleListId::Spam, names::kSpamAddItem, "Add spam title.", "Title known already exist !"},
        {RuleListId::NotSpam, names::kNotSpamAddItem, "Add not spam title.", "Title known already exist !"},
        {RuleListId::Friends, names::kFriendsAddItem, "Add friend name.", "Name known already exist !"},
        {RuleListId::NotFriends, names::kNotFriendsAddItem, "Add not friend name.", "Name known already exist !"},
    };
    RuleLists lists;
    // Every list holds the same entry as a partial match. The new text is typed with exact match
    // ticked, so the refusal shows that the flag plays no part in finding a duplicate.
    for (const RuleListId id : kAllRuleLists)
        lists[id] = {{"known", false}};
    start(lists);

    for (const auto& c : cases) {
        boxes.clear();
        // The answers have to be queued before the trigger: the command runs its dialogs to the
        // end before trigger() returns, and nothing after that line could answer them.
        DialogAnswers answers{&addDialog};
        answers.then([&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), c.caption);
            // The dialog turns this into "known", which equals the entry byte for byte.
            type(dialog, "KNOWN");
            enter(dialog);
        });
        // "Repeat" is not ticked; it is the refusal of the duplicate that brings the dialog back
        // for another try.
        answers.then([&](QDialog& dialog) {
            EXPECT_TRUE(field(dialog).text().isEmpty()); // back again, emptied
            type(dialog, "Hello World");
            click(dialog, "Button1");
        });
        test::menuItem(*window, c.menuItem).trigger();

        EXPECT_EQ(boxes, std::vector<QString>{c.duplicate}) << c.menuItem;
        // The old entry keeps its partial match, the new one is exact from the ticked box, and it
        // goes to the end of the list.
        const RuleList expected{{"known", false}, {"hello world", true}};
        EXPECT_EQ(entriesOf(c.id), expected) << c.menuItem;
        EXPECT_EQ(onDisk(c.id), expected) << c.menuItem;
    }
}

TEST_F(RuleEditCommandsTest, PopupAddComparesBytesSoAnEntryInOtherCaseIsNoDuplicate)
{
    // An entry loaded from a file keeps its capital, while what the dialog adds is lower-cased.
    // "Hello" and "hello" differ in their first byte, so both stand.
    start({.spam = {{"Hello", false}}});
    DialogAnswers answers{&addDialog};
    answers.then([](QDialog& dialog) {
        click(dialog, "CheckBox1"); // partial match this time
        type(dialog, "hello");
        enter(dialog);
    });
    test::menuItem(*window, names::kSpamAddItem).trigger();
    EXPECT_TRUE(boxes.empty());
    const RuleList expected{{"Hello", false}, {"hello", false}};
    EXPECT_EQ(entriesOf(RuleListId::Spam), expected);
    EXPECT_EQ(onDisk(RuleListId::Spam), expected);
}

TEST_F(RuleEditCommandsTest, RepeatBringsTheAddDialogBackUntilCancelOrTheCloseBox)
{
    start();
    {
        // The block ends these answers before the next command queues its own.
        DialogAnswers answers{&addDialog};
        answers.then([](QDialog& dialog) {
            click(dialog, "CheckBox2");
            type(dialog, "One");
            enter(dialog);
        });
        // This opening comes from the tick alone, as "One" was accepted. The tick stays from
        // opening to opening; the text has to be typed anew.
        answers.then([](QDialog& dialog) {
            type(dialog, "Two");
            enter(dialog);
        });
        answers.then([](QDialog& dialog) { click(dialog, "Button2"); });
        test::menuItem(*window, names::kFriendsAddItem).trigger();
    }
    EXPECT_FALSE(addDialog.repeat()); // "Cancel" unticks it
    {
        DialogAnswers answers{&addDialog};
        answers.then([](QDialog& dialog) {
            // This click can tick the box because "Cancel" has just unticked it in the block
            // above; had the tick survived, it would be taken away here.
            click(dialog, "CheckBox2");
            type(dialog, "Three");
            enter(dialog);
        });
        answers.then([](QDialog& dialog) { dialog.close(); });
        test::menuItem(*window, names::kNotFriendsAddItem).trigger();
    }
    EXPECT_TRUE(addDialog.repeat()); // the close box leaves it ticked
    // Three accepted texts in two lists: "Cancel" and the close box end the repeating but take
    // back nothing that was added before.
    EXPECT_EQ(onDisk(RuleListId::Friends), (RuleList{{"one", true}, {"two", true}}));
    EXPECT_EQ(onDisk(RuleListId::NotFriends), (RuleList{{"three", true}}));
    EXPECT_TRUE(boxes.empty());
}

// The spam list's file cannot be written (a folder stands in its place): each command that
// changes the list tells it in one box and goes no further, whatever "Repeat" says; the
// change stays on screen.
TEST_F(RuleEditCommandsTest, AFailedSaveIsToldInOneBoxAndEndsTheCommand)
{
    // Both add dialogs can keep their tick from an earlier opening, so the box is clicked only
    // when it is not ticked yet.
    const auto tickRepeat = [](QDialog& dialog) {
        if (!child<QCheckBox>(dialog, "CheckBox2").isChecked())
            click(dialog, "CheckBox2");
    };
    const struct {
        const char* command;
        std::function<void(DialogAnswers&)> answer; // one step per opening that must come
        std::function<void()> run;
        // The list in memory after the failed save. Each case starts from "cheap", "pills" and
        // "offer" with the first and third selected, so a delete leaves "pills" alone.
        RuleList after;
    } cases[] = {
        {"popup Add, Repeat ticked",
         [&](DialogAnswers& answers) {
             answers.then([&](QDialog& dialog) {
                 tickRepeat(dialog);
                 type(dialog, "lost");
                 enter(dialog);
             });
         },
         [this] { test::menuItem(*window, names::kSpamAddItem).trigger(); },
         {{"cheap", false}, {"pills", true}, {"offer", false}, {"lost", true}}},
        {"toolbar Add, Repeat ticked",
         [&](DialogAnswers& answers) {
             answers.then([&](QDialog& dialog) {
                 tickRepeat(dialog);
                 click(dialog, "Label2"); // "Spam list"
                 type(dialog, "Lost Too");
                 enter(dialog);
             });
         },
         [this] { test::toolButton(*window, names::kAddFilterButton).click(); },
         {{"cheap", false}, {"pills", true}, {"offer", false}, {"lost too", true}}},
        {"Edit of two entries",
         [](DialogAnswers& answers) {
             // Both selected entries get their dialog although the file cannot be written, and one
             // box comes for the two. The walk therefore saves once behind its last entry, not
             // after each.
             for (int opening = 0; opening < 2; ++opening) {
                 answers.then([](QDialog& dialog) {
                     click(dialog, "CheckBox1");
                     enter(dialog);
                 });
             }
         },
         [this] { test::menuItem(*window, names::kSpamEditItem).trigger(); },
         {{"cheap", true}, {"pills", true}, {"offer", true}}},
        {"Delete",
         [](DialogAnswers&) {},
         [this] { test::menuItem(*window, names::kSpamDeleteItem).trigger(); },
         {{"pills", true}}},
        {"the Delete key",
         [](DialogAnswers&) {},
         [this] { QTest::keyClick(&list(RuleListId::Spam), Qt::Key_Delete); },
         {{"pills", true}}},
        {"a drop of three entries",
         [](DialogAnswers&) {},
         [this] {
             // Three entries in one drop are one change: with a save for each of them, three boxes
             // would come.
             drop(RuleListId::Spam, {{"a", true}, {"b", false}, {"c", true}});
         },
         {{"cheap", false}, {"pills", true}, {"offer", false}, {"a", true}, {"b", false}, {"c", true}}},
        {"a double click on a title",
         [](DialogAnswers&) {},
         [this] {
             // An empty pane makes the new title row 0, the row selected next. The signal stands
             // for the double click, so no mouse position is needed.
             window->titlesPane().clear();
             window->titlesPane().appendCaption("Lottery");
             select(window->titlesPane(), {0});
             emit window->titlesPane().listDoubleClicked();
         },
         {{"cheap", false}, {"pills", true}, {"offer", false}, {"lottery", true}}},
    };
    const RuleList entries{{"cheap", false}, {"pills", true}, {"offer", false}};
    start();
    // start() was given no lists and wrote no spam file, so the path is free. A folder there stops
    // the write even for root, which read-only permission bits would not.
    ASSERT_TRUE(std::filesystem::create_directory(ruleFile(RuleListId::Spam)));
    RuleListView& spam = list(RuleListId::Spam);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        refill(RuleListId::Spam, entries);
        select(spam, {0, 2});
        // The case with the Delete key needs the list to have the focus.
        spam.setFocus();
        // Comes after the refill, because that changes the list too and may be told about the same
        // unwritable file. From here on the boxes belong to the command.
        boxes.clear();
        {
            DialogAnswers answers{&addDialog, &editDialog, &addFilterDialog};
            c.answer(answers);
            c.run(); // a further opening fails the test
        }
        EXPECT_EQ(boxes, std::vector<QString>{"File access denied."});
        EXPECT_EQ(entriesOf(RuleListId::Spam), c.after);
    }
}

// --- the toolbar "Add" ---------------------------------------------------------------------

TEST_F(RuleEditCommandsTest, ToolbarAddNeedsAListAndRemembersItsChoices)
{
    start({.friends = {{"Ann", true}}});
    {
        DialogAnswers answers{&addFilterDialog};
        answers.then([this](QDialog& dialog) {
            type(dialog, "Ann");
            // Refused inside the one opening: the dialog stays up, so the box can be checked and
            // the choice made within the same step.
            click(dialog, "Button1");
            EXPECT_EQ(boxes, std::vector<QString>{"Please select filter list !"});
            EXPECT_EQ(field(dialog).text(), "Ann");
            click(dialog, "Label4"); // "Friends list"
            // Unticks exact match, which gives "ann" its false flag and is still so at the next
            // opening.
            click(dialog, "CheckBox1");
            click(dialog, "Button1");
        });
        // "ann" differs from "Ann" byte for byte, so it is taken.
        test::toolButton(*window, names::kAddFilterButton).click();
    }
    EXPECT_EQ(entriesOf(RuleListId::Friends), (RuleList{{"Ann", true}, {"ann", false}}));
    boxes.clear();
    {
        DialogAnswers answers{&addFilterDialog};
        // A new command on the same dialog: the list chosen and the match box are kept from the
        // last time, the text is not.
        answers.then([](QDialog& dialog) {
            EXPECT_TRUE(field(dialog).text().isEmpty());
            EXPECT_TRUE(child<QRadioButton>(dialog, "RadioButton3").isChecked());
            EXPECT_FALSE(child<QCheckBox>(dialog, "CheckBox1").isChecked());
            // Becomes "ann", which the first command has added, so now it is a duplicate byte for
            // byte.
            type(dialog, "ANN");
            enter(dialog);
        });
        // The dialog is back because of the refusal, not because of "Repeat", and another list can
        // be chosen for the new text.
        answers.then([](QDialog& dialog) {
            EXPECT_TRUE(field(dialog).text().isEmpty());
            click(dialog, "Label2"); // "Spam list"
            type(dialog, "Cheap");
            enter(dialog);
        });
        test::toolButton(*window, names::kAddFilterButton).click();
    }
    // This message names the entry as it was lower-cased, where that of the popup "Add" has a
    // fixed text.
    EXPECT_EQ(boxes, std::vector<QString>{"Name ann already exist !"});
    // The false flag comes from the match box unticked in the first command; nobody touched it
    // since.
    EXPECT_EQ(entriesOf(RuleListId::Spam), (RuleList{{"cheap", false}}));
    // No writer of its own: the window saves what changed while it shows.
    EXPECT_EQ(onDisk(RuleListId::Friends), (RuleList{{"Ann", true}, {"ann", false}}));
    EXPECT_EQ(onDisk(RuleListId::Spam), (RuleList{{"cheap", false}}));
}

TEST_F(RuleEditCommandsTest, ToolbarAddRepeatsUntilCancelWhichLeavesRepeatTicked)
{
    start();
    DialogAnswers answers{&addFilterDialog};
    answers.then([](QDialog& dialog) {
        click(dialog, "Label3"); // "Not spam list"
        click(dialog, "CheckBox2");
        type(dialog, "Invoice");
        enter(dialog);
    });
    // Neither list nor boxes are touched again: "Not spam list", exact match and "Repeat" hold
    // from the first opening.
    answers.then([](QDialog& dialog) {
        type(dialog, "Meeting");
        enter(dialog);
    });
    answers.then([](QDialog& dialog) { click(dialog, "Button2"); });
    test::toolButton(*window, names::kAddFilterButton).click();
    // In the Add dialog "Cancel" unticks this box; here the next toolbar "Add" would begin with it
    // ticked.
    EXPECT_TRUE(addFilterDialog.repeat());
    EXPECT_EQ(onDisk(RuleListId::NotSpam), (RuleList{{"invoice", true}, {"meeting", true}}));
}

// --- "Edit" --------------------------------------------------------------------------------

TEST_F(RuleEditCommandsTest, TheEditWalkGoesOnAfterCancelAndStopsAtTheCloseBox)
{
    const RuleList entries{{"a", false}, {"b", true}, {"c", true}, {"d", false}};
    start({.notSpam = entries});
    // Selected out of order on purpose: the walk goes by list order, so "a" comes first, then "c",
    // and "d" would be third.
    select(list(RuleListId::NotSpam), {3, 0, 2});
    // Gone, the file is no content of another program's: the walk's write brings it back.
    std::filesystem::remove(ruleFile(RuleListId::NotSpam));

    DialogAnswers answers{&editDialog};
    // "Cancel" drops the text typed for "a" and moves on to the next selected entry.
    answers.then([](QDialog& dialog) {
        EXPECT_EQ(field(dialog).text(), "a");
        EXPECT_FALSE(child<QCheckBox>(dialog, "CheckBox1").isChecked());
        type(dialog, "changed");
        click(dialog, "Button2");
    });
    answers.then([](QDialog& dialog) {
        EXPECT_EQ(field(dialog).text(), "c");
        EXPECT_TRUE(child<QCheckBox>(dialog, "CheckBox1").isChecked());
        type(dialog, "changed");
        // The close box drops the text for "c" as well, but it also ends the walk.
        dialog.close();
    });
    test::menuItem(*window, names::kNotSpamEditItem).trigger(); // "d" never comes

    // No text was accepted, so the entries are as before. The walk still clears the selection and
    // writes the file.
    EXPECT_EQ(entriesOf(RuleListId::NotSpam), entries);
    EXPECT_TRUE(list(RuleListId::NotSpam).selectedRows().empty());
    EXPECT_EQ(onDisk(RuleListId::NotSpam), entries);
}

TEST_F(RuleEditCommandsTest, EditOkTakesTheTextAsTypedAndTheFlag)
{
    // An entry of an older copy in Windows-1252 keeps its bytes when its text is not touched.
    const std::string windows1252 = "Caf\xE9";
    start({.friends = {{"ann", false}, {windows1252, false}, {"bob", true}}});
    select(list(RuleListId::Friends), {0, 1});

    DialogAnswers answers{&editDialog};
    answers.then([](QDialog& dialog) {
        QTest::keyClick(&field(dialog), Qt::Key_Backspace); // the whole text is selected on opening
        // Button and Return are both tried on the emptied field before the check that the dialog
        // is still up.
        click(dialog, "Button1");
        enter(dialog);
        // An ASSERT inside a lambda leaves the lambda alone, so the test body goes on after a
        // failure here.
        ASSERT_TRUE(dialog.isVisible()); // an emptied field is refused
        type(dialog, "Ann LEE");
        click(dialog, "CheckBox1");
        enter(dialog);
    });
    // Only the match box is clicked, so the flag must change while the bytes stay; the field shows
    // the decoded text, not the bytes.
    answers.then([](QDialog& dialog) {
        EXPECT_EQ(field(dialog).text(), QStringLiteral("Café"));
        click(dialog, "CheckBox1");
        click(dialog, "Button1");
    });
    test::menuItem(*window, names::kFriendsEditItem).trigger();

    // "Ann LEE" keeps its capitals, unlike a text from the add dialogs. "bob" was not selected and
    // got no dialog.
    const RuleList expected{{"Ann LEE", true}, {windows1252, true}, {"bob", true}};
    EXPECT_EQ(entriesOf(RuleListId::Friends), expected);
    EXPECT_EQ(onDisk(RuleListId::Friends), expected);
}

TEST_F(RuleEditCommandsTest, ADoubleClickOnARuleListEditsAndWithNothingSelectedStillWrites)
{
    start({.spam = {{"cheap", false}, {"pills", true}}});
    // With the file gone, its return is the proof of a write; an unchanged file would prove
    // nothing.
    std::filesystem::remove(ruleFile(RuleListId::Spam));
    list(RuleListId::Spam).clearSelection();
    // Sent as a signal, because a real double click would select the row under the mouse and there
    // would be something to edit.
    emit list(RuleListId::Spam).listDoubleClicked(); // no dialog may open
    EXPECT_EQ(onDisk(RuleListId::Spam), (RuleList{{"cheap", false}, {"pills", true}}));
    EXPECT_TRUE(std::filesystem::exists(ruleFile(RuleListId::Spam)));

    DialogAnswers answers{&editDialog};
    answers.then([](QDialog& dialog) {
        EXPECT_EQ(field(dialog).text(), "pills");
        type(dialog, "Pills Now");
        enter(dialog);
    });
    // A real double click this time: it selects "pills" by itself, and the walk has that one
    // entry.
    doubleClickItem(list(RuleListId::Spam), 1);
    EXPECT_EQ(onDisk(RuleListId::Spam), (RuleList{{"cheap", false}, {"Pills Now", true}}));
}

// --- "Delete" and keys ---------------------------------------------------------------------

TEST_F(RuleEditCommandsTest, DeleteRemovesTheSelectedEntriesAndWrites)
{
    start({.notFriends = {{"a", false}, {"b", true}, {"c", false}, {"d", true}}});
    // Two rows apart from each other. Were "b" taken out first and the rows counted again, "d"
    // would stand at row 2 and row 3 would be past the end.
    select(list(RuleListId::NotFriends), {1, 3});
    test::menuItem(*window, names::kNotFriendsDeleteItem).trigger();
    const RuleList expected{{"a", false}, {"c", false}};
    EXPECT_EQ(entriesOf(RuleListId::NotFriends), expected);
    EXPECT_EQ(onDisk(RuleListId::NotFriends), expected);
}

TEST_F(RuleEditCommandsTest, TheDeleteKeyRemovesTheSelectionAndAnyKeyWritesTheList)
{
    start({.spam = {{"a", false}, {"b", true}, {"c", false}, {"d", true}, {"e", false}}});
    RuleListView& spam = list(RuleListId::Spam);
    // Rows 0, 2 and 3 are "a", "c" and "d", which leaves "b" and "e" with their flags.
    select(spam, {0, 2, 3});
    QTest::keyClick(&spam, Qt::Key_Delete, Qt::ShiftModifier); // modifiers are not looked at
    const RuleList expected{{"b", true}, {"e", false}};
    EXPECT_EQ(entriesOf(RuleListId::Spam), expected);
    EXPECT_EQ(onDisk(RuleListId::Spam), expected);

    // A key that changes nothing still rewrites the file, here one that went missing.
    std::filesystem::remove(ruleFile(RuleListId::Spam));
    QTest::keyClick(&spam, Qt::Key_Control);
    EXPECT_EQ(onDisk(RuleListId::Spam), expected);
    EXPECT_EQ(entriesOf(RuleListId::Spam), expected);
}

TEST_F(RuleEditCommandsTest, DeleteAndEditRightAfterAHeaderClickActOnTheSelectedEntries)
{
    // Sorted without regard to case this is Cheap, offer, pills, zed. The selected "pills" and
    // "offer" move from rows 0 and 2 to rows 2 and 1, so a command going by the old numbers would
    // hit "Cheap".
    const RuleList entries{{"pills", false}, {"Cheap", true}, {"offer", false}, {"zed", true}};
    const struct {
        const char* command;
        std::function<void(DialogAnswers&)> answer;
        RuleList after;
    } cases[] = {
        {"Delete1", [](DialogAnswers&) {}, {{"Cheap", true}, {"zed", true}}},
        {"Edit1",
         [](DialogAnswers& answers) {
             // The walk follows the order after the sort, in which "offer" stands before "pills",
             // though it was the other way round when they were selected.
             for (const char* text : {"offer", "pills"}) {
                 answers.then([text](QDialog& dialog) {
                     EXPECT_EQ(field(dialog).text(), text);
                     // The whole text is selected on opening; End drops the selection, so " now"
                     // is appended and does not replace the entry.
                     QTest::keyClick(&field(dialog), Qt::Key_End);
                     type(dialog, " now");
                     enter(dialog);
                 });
             }
         },
         {{"Cheap", true}, {"offer now", false}, {"pills now", false}, {"zed", true}}},
    };
    start({.spam = entries});
    RuleListView& spam = list(RuleListId::Spam);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The case before left the list sorted and changed. Both have to start unsorted, or the
        // header click would move nothing.
        refill(RuleListId::Spam, entries);
        select(spam, {0, 2});
        // Ten pixels into the first section and halfway down: a press on a section's edge would
        // start resizing it instead of sorting.
        QTest::mouseClick(spam.header()->viewport(), Qt::LeftButton, {},
                          QPoint(spam.header()->sectionViewportPosition(0) + 10, spam.header()->height() / 2));
        // If the click did not sort, the rows would still be where they were selected and the rest
        // of the case would prove nothing.
        ASSERT_EQ(entriesOf(RuleListId::Spam).front(), (RuleEntry{"Cheap", true})) << "not sorted";

        DialogAnswers answers{&editDialog};
        c.answer(answers);
        test::menuItem(*window, c.command).trigger();
        EXPECT_EQ(entriesOf(RuleListId::Spam), c.after);
        EXPECT_EQ(onDisk(RuleListId::Spam), c.after);
    }
}

// --- drag and drop -------------------------------------------------------------------------

TEST_F(RuleEditCommandsTest, ADropCopiesTheSelectedEntriesOfAnySourceInListOrder)
{
    start({.spam = {{"hello", true}}, .notSpam = {{"Invoice", false}, {"skip", true}, {"Meeting", true}}});
    HarvestPaneView& titles = window->titlesPane();
    for (const char* title : {"Cheap Offer", "other", "hello"})
        titles.appendCaption(title);
    HarvestPaneView& senders = window->sendersPane();
    RuleListView& spam = list(RuleListId::Spam);
    RuleListView& notSpam = list(RuleListId::NotSpam);
    RuleListView& friends = list(RuleListId::Friends);

    // From the titles pane, selected last to first: exact entries, case and duplicates kept.
    select(titles, {2, 0});
    EXPECT_TRUE(spam.dropFrom(&titles, *titles.dragData()));
    EXPECT_EQ(entriesOf(RuleListId::Spam), (RuleList{{"hello", true}, {"Cheap Offer", true}, {"hello", true}}));
    // From the senders pane.
    senders.appendCaption("Ann LEE");
    select(senders, {0});
    EXPECT_TRUE(friends.dropFrom(&senders, *senders.dragData()));
    EXPECT_EQ(entriesOf(RuleListId::Friends), (RuleList{{"Ann LEE", true}}));
    // From another rule list: flags travel, the source keeps its entries.
    select(notSpam, {2, 0});
    // The spam list had three entries, so the two new ones stand at index 3 and 4: "Invoice" with
    // its partial match, then "Meeting".
    EXPECT_TRUE(spam.dropFrom(&notSpam, *notSpam.dragData()));
    EXPECT_EQ(entriesOf(RuleListId::Spam).back(), (RuleEntry{"Meeting", true}));
    EXPECT_EQ(entriesOf(RuleListId::Spam).at(3), (RuleEntry{"Invoice", false}));
    // A drop copies: the list it came from still has all three entries.
    EXPECT_EQ(entriesOf(RuleListId::NotSpam).size(), 3U);
    // Onto itself: copies appended.
    select(notSpam, {0});
    // Source and target are the same view, so the entries are read from the drag data while the
    // list they came from grows.
    EXPECT_TRUE(notSpam.dropFrom(&notSpam, *notSpam.dragData()));
    EXPECT_EQ(entriesOf(RuleListId::NotSpam),
              (RuleList{{"Invoice", false}, {"skip", true}, {"Meeting", true}, {"Invoice", false}}));

    // The window saved every change.
    EXPECT_EQ(onDisk(RuleListId::Spam), entriesOf(RuleListId::Spam));
    EXPECT_EQ(onDisk(RuleListId::Friends), entriesOf(RuleListId::Friends));
    EXPECT_EQ(onDisk(RuleListId::NotSpam), entriesOf(RuleListId::NotSpam));
}

TEST_F(RuleEditCommandsTest, HarvestPanesAndForeignDragsAreRefused)
{
    start({.spam = {{"cheap", true}}});
    RuleListView& spam = list(RuleListId::Spam);
    HarvestPaneView& titles = window->titlesPane();
    select(spam, {0});
    // Proper entries of a rule list, so the refusals that follow come from the target or the
    // source and not from the content.
    const std::unique_ptr<QMimeData> fromSpam = spam.dragData();

    // The harvest panes take no drop at all, the rule lists do.
    EXPECT_TRUE(spam.acceptDrops());
    for (HarvestPaneView* pane : {&titles, &window->sendersPane()}) {
        SCOPED_TRACE(pane->objectName().toStdString());
        EXPECT_FALSE(pane->acceptDrops());
        // Drops on an item view arrive at its viewport, so that is where the events are sent. Here
        // enter and drop are events and hide the helpers of the same names.
        const QPoint center = pane->viewport()->rect().center();
        QDragEnterEvent enter(center, Qt::CopyAction, fromSpam.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane->viewport(), &enter);
        EXPECT_FALSE(enter.isAccepted());
        // Sent although the enter event was refused. In a real drag Qt would not go on to the
        // drop, but sendEvent() delivers it, so the drop is seen to be refused in its own right.
        QDropEvent drop(QPointF(center), Qt::CopyAction, fromSpam.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane->viewport(), &drop);
        EXPECT_FALSE(drop.isAccepted());
        EXPECT_TRUE(pane->captions().empty());
    }

    // Not a list view of the program: another widget, or a drag from outside (no source).
    EXPECT_FALSE(spam.acceptsDrop(window.get(), *fromSpam));
    EXPECT_FALSE(spam.acceptsDrop(nullptr, *fromSpam));
    QMimeData text;
    text.setText("plain text");
    EXPECT_FALSE(spam.acceptsDrop(&titles, text));

    // What such a drop does through the view's own events: nothing.
    const QPoint at = spam.viewport()->rect().center();
    // An event built by hand has no drag behind it, so its source is null, as with a drag from
    // another program.
    QDragEnterEvent enter(at, Qt::CopyAction, fromSpam.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(spam.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, fromSpam.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(spam.viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(entriesOf(RuleListId::Spam), (RuleList{{"cheap", true}}));
}

// --- double clicks in the harvest panes -----------------------------------------------------

TEST_F(RuleEditCommandsTest, AHarvestDoubleClickAddsTheFirstSelectedItemUnlessAnyCaseIsKnown)
{
    start({.spam = {{"Hello", false}}});
    HarvestPaneView& titles = window->titlesPane();
    for (const char* title : {"Cheap OFFER", "hello", "Other"})
        titles.appendCaption(title);
    HarvestPaneView& senders = window->sendersPane();
    senders.appendCaption("Ann Lee");

    titles.clearSelection();
    // The command is called straight away, as with no row selected there is nothing to double
    // click.
    commands->addSelectedTitle(); // nothing selected: nothing happens
    EXPECT_EQ(entriesOf(RuleListId::Spam), (RuleList{{"Hello", false}}));

    // This way of adding compares without regard to case, while the popup "Add" would take "hello"
    // beside "Hello". No box tells that nothing was added.
    doubleClickItem(titles, 1); // "hello" is known as "Hello"
    EXPECT_EQ(entriesOf(RuleListId::Spam), (RuleList{{"Hello", false}}));

    // Rows 2 and 0 are selected, and "Cheap OFFER" in row 0 is added, lower-cased as an exact
    // entry. "Other" stays although it was selected too.
    select(titles, {2, 0}); // the first selected in list order counts
    emit titles.listDoubleClicked();
    EXPECT_EQ(entriesOf(RuleListId::Spam), (RuleList{{"Hello", false}, {"cheap offer", true}}));
    // The title added leaves the pane with its row; shown again (a later check found it), it
    // is known.
    EXPECT_EQ(titles.captions(), (std::vector<std::string>{"hello", "Other"}));
    // Two titles were left, so this one becomes row 2.
    titles.appendCaption("Cheap Offer");
    select(titles, {2});
    emit titles.listDoubleClicked();
    EXPECT_EQ(entriesOf(RuleListId::Spam).size(), 2U);

    // The name now stands in the pane twice; the double click on the first of them adds a single
    // entry.
    senders.appendCaption("Ann Lee");
    doubleClickItem(senders, 0);
    EXPECT_EQ(entriesOf(RuleListId::Friends), (RuleList{{"ann lee", true}}));
    EXPECT_EQ(onDisk(RuleListId::Spam), entriesOf(RuleListId::Spam));
    EXPECT_EQ(onDisk(RuleListId::Friends), (RuleList{{"ann lee", true}}));
    EXPECT_TRUE(boxes.empty());
}

// --- a rule file changed on disk while the window runs --------------------------------------

// What quellix-rules import leaves: the lines' entries in place of the file, by a rename.
void importOnDisk(const std::string& path, const RuleList& entries)
{
    // The window is not told: it has to notice the new file by itself, and that takes a turn of
    // the event loop.
    writeRuleFile(entries, path);
}

QLabel& ruleFilesPanel(MainWindow& window)
{
    return child<QLabel>(window, "RuleFilesPanel");
}

// The spam file is imported anew under the running window; once the window has had its
// notice, an edit of each kind lands on the imported entries, and the file keeps both.
TEST_F(RuleEditCommandsTest, AnEditAfterAFileChangedOnDiskKeepsBothTheImportAndTheEdit)
{
    // Shares no entry with the list the window started with, so a result that mixed old and
    // imported entries would show at once.
    const RuleList imported{{"lottery", true}, {"casino", false}, {"bingo", true}};
    const struct {
        const char* edit;
        std::function<void(DialogAnswers&)> answer;
        std::function<void()> run;
        RuleList after;
    } cases[] = {
        {"popup Add",
         [](DialogAnswers& answers) {
             answers.then([](QDialog& dialog) {
                 type(dialog, "Pills");
                 enter(dialog);
             });
         },
         [this] { test::menuItem(*window, names::kSpamAddItem).trigger(); },
         {{"lottery", true}, {"casino", false}, {"bingo", true}, {"pills", true}}},
        {"Delete of the second",
         [](DialogAnswers&) {},
         [this] {
             // Row 1 is now "casino" of the imported list; in the list from before the import it
             // was "offer".
             select(list(RuleListId::Spam), {1});
             test::menuItem(*window, names::kSpamDeleteItem).trigger();
         },
         {{"lottery", true}, {"bingo", true}}},
        {"a drop",
         [](DialogAnswers&) {},
         [this] {
             drop(RuleListId::Spam, {{"dropped", false}});
         },
         {{"lottery", true}, {"casino", false}, {"bingo", true}, {"dropped", false}}},
        {"a sort",
         [](DialogAnswers&) {},
         [this] { emit list(RuleListId::Spam).header()->sectionClicked(0); },
         {{"bingo", true}, {"casino", false}, {"lottery", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        // A new window for each case. start() also writes the spam file again, over what the case
        // before left in it.
        start({.spam = {{"cheap", false}, {"offer", true}}});
        boxes.clear();
        importOnDisk(ruleFile(RuleListId::Spam), imported);
        // The edit has to wait for the reload: one made before the window took the file in would
        // be refused, as a later test shows.
        ASSERT_TRUE(test::runUntil([&] { return entriesOf(RuleListId::Spam) == imported; }));
        EXPECT_EQ(ruleFilesPanel(*window).text(), "Spam list reloaded: its file changed on disk.");
        {
            DialogAnswers answers{&addDialog, &editDialog, &addFilterDialog};
            c.answer(answers);
            c.run();
        }
        EXPECT_EQ(entriesOf(RuleListId::Spam), c.after);
        EXPECT_EQ(onDisk(RuleListId::Spam), c.after);
        EXPECT_TRUE(boxes.empty());
        // The commands refer to the window and go first; the next start() expects both to be gone.
        commands.reset();
        window.reset();
    }
}

// The window's own writes come back as notices too: they bring no reload and no word.
TEST_F(RuleEditCommandsTest, TheWindowsOwnWritesAreNoChangeOnDisk)
{
    start({.friends = {{"ann", true}, {"bob", true}}});
    // A reload would replace the model's content in one reset, so a count of zero means that the
    // list was changed in place only.
    QSignalSpy resets(&list(RuleListId::Friends).ruleModel(), &QAbstractItemModel::modelReset);
    select(list(RuleListId::Friends), {0});
    test::menuItem(*window, names::kFriendsDeleteItem).trigger();
    drop(RuleListId::Friends, {{"carl", false}});
    // After the delete and the drop the list is "bob", "carl"; row 1 is "carl". A reset of the
    // model would also lose this selection.
    select(list(RuleListId::Friends), {1});
    // Nothing is expected to happen, so there is no condition to wait for: the test gives late
    // notices a fixed time to arrive.
    test::runFor(std::chrono::milliseconds(800));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(ruleFilesPanel(*window).text().isEmpty());
    EXPECT_EQ(list(RuleListId::Friends).selectedRows(), std::vector<std::size_t>{1});
    EXPECT_EQ(onDisk(RuleListId::Friends), (RuleList{{"bob", true}, {"carl", false}}));
    EXPECT_TRUE(boxes.empty());
}

// The import lands before the window could take it in: right before a drop, or while an Edit
// waits in its dialog on the rows it showed. The edit is not written over the import but
// refused in a box, and the list shows the file.
TEST_F(RuleEditCommandsTest, AnEditThatMeetsAnImportOnItsWayIsRefusedRatherThanWrittenOverIt)
{
    // The old entry "invoice" has moved to row 1. An edit written by row number would put "Invoice
    // Due" in place of "receipt".
    const RuleList imported{{"receipt", true}, {"invoice", false}};
    const struct {
        const char* edit;
        std::function<void(DialogAnswers&)> answer;
        std::function<void()> run;
    } cases[] = {
        {"a drop right after the import", [](DialogAnswers&) {},
         [&] {
             importOnDisk(ruleFile(RuleListId::NotSpam), imported);
             // No event is handled between the import and this drop, so the window cannot have
             // heard of the new file yet.
             drop(RuleListId::NotSpam, {{"dropped", true}});
         }},
        {"an Edit whose dialog was open as the import came",
         [&](DialogAnswers& answers) {
             answers.then([&](QDialog& dialog) {
                 importOnDisk(ruleFile(RuleListId::NotSpam), imported);
                 // Runs the event loop while the dialog is up, so the notice reaches the window in
                 // the middle of the edit.
                 test::runFor(std::chrono::milliseconds(500)); // the notice comes meanwhile
                 type(dialog, "Invoice Due");
                 enter(dialog);
             });
         },
         [this] {
             select(list(RuleListId::NotSpam), {0});
             test::menuItem(*window, names::kNotSpamEditItem).trigger();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        start({.notSpam = {{"invoice", false}}});
        boxes.clear();
        {
            DialogAnswers answers{&editDialog};
            c.answer(answers);
            c.run();
        }
        // The full path is part of the text, which is why the expected message is put together
        // here, after start().
        const QString refusal = "The list was not saved, because its file \"" +
                                QString::fromStdString(ruleFile(RuleListId::NotSpam)) +
                                "\" changed on disk meanwhile. The list now shows what the file holds: make "
                                "your change again.";
        EXPECT_EQ(boxes, std::vector<QString>{refusal});
        // Neither "dropped" nor "Invoice Due" is to be found: the change is given up as a whole,
        // and list and file both show the import.
        EXPECT_EQ(entriesOf(RuleListId::NotSpam), imported);
        EXPECT_EQ(onDisk(RuleListId::NotSpam), imported);
        commands.reset();
        window.reset();
    }
}

// A rule file the user can no longer read and write is handled as at start: the list holds
// what was read, it is never written over, and no check runs (the refusal names the file).
TEST_F(RuleEditCommandsTest, AFileThatCannotBeReadAnyMoreIsToldOnceAndNeverWrittenOver)
{
    start({.friends = {{"ann", true}}});
    const RuleList imported{{"ann", true}, {"bob", true}};
    importOnDisk(ruleFile(RuleListId::Friends), imported);
    // Follows the import, which puts a new file in the old one's place with permissions of its
    // own. The file can still be read but not written, and that is enough for the window to give
    // it up.
    ASSERT_EQ(::chmod(ruleFile(RuleListId::Friends).c_str(), 0444), 0);
    {
        // A process with root's file capabilities could write in spite of mode 0444 and the
        // message would never come, so the wait runs within this guard.
        const test::WithoutFileCapabilities capabilities;
        ASSERT_TRUE(test::runUntil([&] { return !boxes.empty(); }));
    }

    const QString path = QString::fromStdString(ruleFile(RuleListId::Friends));
    EXPECT_EQ(boxes, std::vector<QString>{"The rule file \"" + path +
                                          "\" changed on disk and cannot be read (File "
                                          "access denied). Until Quellix starts again, its list is not saved and no "
                                          "check is made."});
    // The file still holds "ann" and "bob" while the list is empty: a save from here would wipe
    // out both.
    EXPECT_TRUE(entriesOf(RuleListId::Friends).empty());
    EXPECT_EQ(window->listNotReadAtStart(), RuleListId::Friends);

    boxes.clear();
    // Writable again, so the refusal that follows comes from what the window remembers and not
    // from the file system.
    ASSERT_EQ(::chmod(ruleFile(RuleListId::Friends).c_str(), 0644), 0);
    drop(RuleListId::Friends, {{"carl", true}});
    test::runFor(std::chrono::milliseconds(500));
    EXPECT_EQ(boxes, std::vector<QString>{"The list was not saved, because its file \"" + path +
                                          "\" could not be read when it changed on disk and is left as it is."});
    // "carl" did not reach the file, though nothing but the window stood in the way of the write.
    EXPECT_EQ(onDisk(RuleListId::Friends), imported);

    // A check is refused in words of what happened in this run, not of the start.
    boxes.clear();
    // True means that the command must not go on; the box with the reason has been shown by then.
    EXPECT_TRUE(ListsNotReadRefusal(*window).refusesCommand());
    EXPECT_EQ(boxes, std::vector<QString>{"No check was made, because the rule file \"" + path +
                                          "\" could not be read when it changed on disk: checking without that "
                                          "list could delete wanted mail. Make the file readable and start Quellix "
                                          "again."});
}

// --- Edit > Undo ---------------------------------------------------------------------------

// Five changes of the spam list, one of each kind, then Undo five times: each takes back the
// last change left and writes the file; then there is nothing more to undo.
TEST_F(RuleEditCommandsTest, UndoTakesBackEachKindOfChangeInTurnAndWritesTheFile)
{
    // The order matters, as each change works on the result of the last. Delete leaves "pills" and
    // "lottery", Edit makes the first "Pills Now", Add appends "zebra" and "apple", the drop
    // appends "Dropped", and the sort puts "apple" first.
    const struct {
        const char* change;
        std::function<void(DialogAnswers&)> answer;
        std::function<void()> make;
    } changes[] = {
        {"Delete", [](DialogAnswers&) {},
         [this] {
             select(list(RuleListId::Spam), {0, 2});
             test::menuItem(*window, names::kSpamDeleteItem).trigger();
         }},
        {"Edit",
         [](DialogAnswers& answers) {
             answers.then([](QDialog& dialog) {
                 type(dialog, "Pills Now");
                 // Turns the exact match of "pills" off, so the undo has to bring back the flag as
                 // well as the text.
                 click(dialog, "CheckBox1");
                 enter(dialog);
             });
         },
         [this] {
             select(list(RuleListId::Spam), {0});
             test::menuItem(*window, names::kSpamEditItem).trigger();
         }},
        {"Add with Repeat, two entries",
         [](DialogAnswers& answers) {
             // Two entries from one command count as one change: a single undo has to take both
             // away, or the five undos would not match the five changes.
             answers.then([](QDialog& dialog) {
                 click(dialog, "CheckBox2");
                 type(dialog, "zebra");
                 enter(dialog);
             });
             answers.then([](QDialog& dialog) {
                 type(dialog, "apple");
                 enter(dialog);
             });
             answers.then([](QDialog& dialog) { click(dialog, "Button2"); });
         },
         [this] { test::menuItem(*window, names::kSpamAddItem).trigger(); }},
        {"a drop", [](DialogAnswers&) {},
         [this] {
             drop(RuleListId::Spam, {{"Dropped", false}});
         }},
        {"a sort", [](DialogAnswers&) {}, [this] { emit list(RuleListId::Spam).header()->sectionClicked(0); }},
    };
    start({.spam = {{"cheap", false}, {"pills", true}, {"offer", false}, {"lottery", true}},
           .friends = {{"ann", true}}});
    QAction& undo = test::menuItem(*window, names::kUndoItem);
    EXPECT_EQ(undo.text(), "&Undo");
    EXPECT_EQ(undo.shortcut(), QKeySequence(QKeySequence::Undo));
    // Loading the lists at start is no change the user could take back.
    EXPECT_FALSE(undo.isEnabled());

    // One copy of the list from before each change, the newest last; the undos use them up from
    // the back.
    std::vector<RuleList> before;
    for (const auto& c : changes) {
        before.push_back(entriesOf(RuleListId::Spam));
        DialogAnswers answers{&addDialog, &editDialog};
        c.answer(answers);
        c.make();
        // Every change has to show in the file. One that did nothing would leave no undo step and
        // put the later comparisons out of step.
        ASSERT_NE(onDisk(RuleListId::Spam), before.back()) << c.change;
        EXPECT_TRUE(undo.isEnabled());
    }
    // By the shortcut, as the user gives it, in the list that has the focus.
    window->activateWindow();
    // Qt hands shortcuts to the active window alone, so the key sequence would be lost if this did
    // not hold.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    list(RuleListId::Spam).setFocus();
    // Backwards through the same table, so that a failure names the change being undone;
    // before.back() is the list as it was ahead of that change.
    for (auto c = std::rbegin(changes); c != std::rend(changes); ++c) {
        SCOPED_TRACE(c->change);
        QTest::keySequence(&list(RuleListId::Spam), QKeySequence::Undo);
        EXPECT_EQ(entriesOf(RuleListId::Spam), before.back());
        EXPECT_EQ(onDisk(RuleListId::Spam), before.back());
        before.pop_back();
    }
    EXPECT_FALSE(undo.isEnabled());
    EXPECT_EQ(onDisk(RuleListId::Friends), (RuleList{{"ann", true}}));
    EXPECT_TRUE(boxes.empty());
}

// A list read again from its file cannot be taken back past the reload: that would write over
// the import. The other lists keep their history.
TEST_F(RuleEditCommandsTest, UndoNeverTakesBackPastAReloadOfTheList)
{
    start({.spam = {{"cheap", false}}, .friends = {{"ann", true}}});
    // The friends list is changed first and the spam list after it, so the spam change would be
    // next in line for undo.
    drop(RuleListId::Friends, {{"bob", true}});
    drop(RuleListId::Spam, {{"offer", true}});
    const RuleList imported{{"lottery", true}};
    importOnDisk(ruleFile(RuleListId::Spam), imported);
    // Waits until the reload is done, as it is the reload that drops the spam list's history.
    ASSERT_TRUE(test::runUntil([&] { return entriesOf(RuleListId::Spam) == imported; }));

    QAction& undo = test::menuItem(*window, names::kUndoItem);
    // Still enabled because of the friends list: its change is older, but it can be taken back.
    ASSERT_TRUE(undo.isEnabled());
    // Skips the spam drop and takes "bob" away again. Restoring the spam list of before the drop
    // would have written "cheap" over the imported "lottery".
    undo.trigger();
    EXPECT_EQ(onDisk(RuleListId::Friends), (RuleList{{"ann", true}}));
    EXPECT_EQ(onDisk(RuleListId::Spam), imported);
    EXPECT_FALSE(undo.isEnabled());
}

TEST_F(RuleEditCommandsTest, AnEntryJustAddedTakesItsRowsOutOfThePanesWhicheverWayItCame)
{
    start();
    HarvestPaneView& titles = window->titlesPane();
    HarvestPaneView& senders = window->sendersPane();
    using Rows = test::PaneRows;
    const struct {
        const char* how;
        std::function<void()> add;
        // The pairs of sender and title that must remain. A sender and its title leave together,
        // whichever of the two was added.
        Rows left;
    } cases[] = {
        {"a double click on a title",
         [&] {
             select(titles, {0});
             emit titles.listDoubleClicked();
         },
         {{"Bob", "Lunch"}}},
        {"a double click on a sender",
         [&] {
             select(senders, {1});
             emit senders.listDoubleClicked();
         },
         {{"Ann Lee", "Cheap Offer"}}},
        {"a drag of a title onto another list",
         [&] {
             select(titles, {1});
             list(RuleListId::NotSpam).dropFrom(&titles, *titles.dragData());
         },
         {{"Ann Lee", "Cheap Offer"}}},
        {"a sender dragged onto a title list",
         [&] {
             // The name becomes an entry of a title list and still clears its row: it counts that
             // a list holds the text, not which list.
             select(senders, {0});
             list(RuleListId::Spam).dropFrom(&senders, *senders.dragData());
         },
         {{"Bob", "Lunch"}}},
        // As a dialog adds what was typed: lower-cased, in any list.
        {"an entry typed in another case",
         [&] {
             // Appended to the rule book with no command and no pane involved, and a title in a
             // sender list at that; "Cheap Offer" is matched in spite of its capitals.
             window->ruleBook().append(RuleListId::Friends, {{"cheap offer", false}});
         },
         {{"Bob", "Lunch"}}},
        // Only the entry's own text is known: a part of it, or a sender's address, is no name.
        {"a partial entry",
         [&] {
             window->ruleBook().append(RuleListId::Spam, {{"cheap", false}});
         },
         {{"Ann Lee", "Cheap Offer"}, {"Bob", "Lunch"}}},
        {"the sender's address",
         [&] {
             select(senders, {0});
             window->actions().senderPane.addressToFriends->trigger();
         },
         {{"Ann Lee", "Cheap Offer"}, {"Bob", "Lunch"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // One window serves all the cases, so the entries of the case before have to go first;
        // then each starts from the same two rows.
        for (const RuleListId id : kAllRuleLists)
            refill(id, {});
        titles.clear();
        senders.clear();
        // Sender and title are added in turn, which makes row 0 "Ann Lee" with "Cheap Offer" and
        // row 1 "Bob" with "Lunch".
        senders.appendCaption("Ann Lee", "ann@example.org");
        titles.appendCaption("Cheap Offer");
        senders.appendCaption("Bob");
        titles.appendCaption("Lunch");
        c.add();
        EXPECT_EQ(test::paneRows(*window), c.left);
    }

    // The contacts fill the senders pane alone: a contact added leaves it, and nothing else.
    titles.clear();
    senders.clear();
    for (const char* contact : {"Ann Lee", "Bob", "Carl"})
        senders.appendCaption(contact);
    // Row 1 is "Bob". The titles pane is empty, so there is no row beside it to take out.
    select(senders, {1});
    emit senders.listDoubleClicked();
    EXPECT_EQ(senders.captions(), (std::vector<std::string>{"Ann Lee", "Carl"}));
    EXPECT_TRUE(titles.captions().empty());
    EXPECT_TRUE(boxes.empty());
}

// --- the sender's address and domain ---------------------------------------------------------

TEST(SenderAddressEntries, AreTheLowerCasedAddressAndTheDomainAfterTheLastAt)
{
    // The domain entry keeps its "@", as in "@example.org". "ann@" still gives an address but no
    // domain, and a text without "@" gives neither.
    const struct {
        const char* address;
        const char* addressEntry;
        const char* domainEntry;
    } cases[] = {
        {"ann@example.org", "ann@example.org", "@example.org"},
        {"Ann.Lee@Mail.EXAMPLE.org", "ann.lee@mail.example.org", "@mail.example.org"},
        {"ann@xn--bcher-kva.example", "ann@xn--bcher-kva.example", "@xn--bcher-kva.example"},
        // A quoted local part may hold '@': the domain follows the last one.
        {"\"a@b\"@example.org", "\"a@b\"@example.org", "@example.org"},
        // Only the ASCII letters fold.
        {"\xc3\x89ve@EXAMPLE.org", "\xc3\x89ve@example.org", "@example.org"},
        {"ann@", "ann@", ""},
        // No address, or none the sender lists could take as one.
        {"", "", ""},
        {"Ann Lee", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(senderAddressEntry(c.address), c.addressEntry);
        EXPECT_EQ(senderDomainEntry(c.address), c.domainEntry);
    }
}

// Adds to the fixture what the popup of the senders pane needs: the actions themselves, and a way
// to open the menu and read the state of its items.
class SenderPanePopupTest : public RuleEditCommandsTest {
protected:
    HarvestPaneView& senders() { return window->sendersPane(); }

    // Opens the senders pane's popup on this row as a right click does and reads which of its
    // items are enabled, in menu order, then closes it.
    std::vector<bool> enabledPopupItems(int row)
    {
        // A real right click would select the row, but here the request for the menu is sent by
        // hand. The items depend on the selected sender, so the row is selected first.
        select(senders(), {row});
        std::vector<bool> enabled;
        // The popup runs an event loop of its own, so the request below returns only when the menu
        // has closed. The reading has to be queued beforehand and then runs inside that loop.
        QTimer::singleShot(0, [&enabled] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Without a popup the result stays empty and the comparison in the test fails.
            if (popup == nullptr)
                return;
            for (const QAction* item : popup->actions()) {
                if (!item->isSeparator())
                    enabled.push_back(item->isEnabled());
            }
            // Lets the request return. Until then this function is still running, so the vector
            // captured by reference is alive.
            popup->close();
        });
        const QRect rect = senders().visualItemRect(senders().topLevelItem(row));
        emit senders().customContextMenuRequested(rect.center());
        return enabled;
    }

    const SenderPaneActions& popupItems() { return window->actions().senderPane; }
};

TEST_F(SenderPanePopupTest, ThePaneShowsTheAddressBesideTheNameAndDragsAndDoubleClicksStillTakeTheName)
{
    start();
    // The three forms of a row: name and address are shown together, a name alone has no tooltip,
    // and an address without a name is shown by itself with an empty caption.
    senders().appendCaption("Ann Lee", "Ann@Example.org");
    senders().appendCaption("Bob");
    senders().appendCaption("", "carl@example.org");

    EXPECT_EQ(senders().topLevelItem(0)->text(0), "Ann Lee <Ann@Example.org>");
    EXPECT_EQ(senders().topLevelItem(0)->toolTip(0), "Ann@Example.org");
    EXPECT_EQ(senders().topLevelItem(1)->text(0), "Bob");
    EXPECT_EQ(senders().topLevelItem(1)->toolTip(0), "");
    EXPECT_EQ(senders().topLevelItem(2)->text(0), "carl@example.org");
    EXPECT_EQ(senders().captions(), (std::vector<std::string>{"Ann Lee", "Bob", ""}));

    // Of two selected senders the first one's address counts, while a drag takes the names of both
    // and never the addresses.
    select(senders(), {0, 1});
    EXPECT_EQ(senders().firstSelectedAddress(), "Ann@Example.org");
    EXPECT_EQ(draggedEntries(*senders().dragData()), (RuleList{{"Ann Lee", true}, {"Bob", true}}));
    EXPECT_TRUE(list(RuleListId::NotFriends).dropFrom(&senders(), *senders().dragData()));
    EXPECT_EQ(entriesOf(RuleListId::NotFriends), (RuleList{{"Ann Lee", true}, {"Bob", true}}));
    EXPECT_EQ(senders().captions(), (std::vector<std::string>{""})); // the added senders left

    // The nameless sender is still in row 0, so this one becomes row 1.
    senders().appendCaption("Ann Lee", "Ann@Example.org");
    doubleClickItem(senders(), 1);
    // The double click lower-cases the name; the drop before it kept the capitals.
    EXPECT_EQ(entriesOf(RuleListId::Friends), (RuleList{{"ann lee", true}}));
    EXPECT_EQ(onDisk(RuleListId::Friends), (RuleList{{"ann lee", true}}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SenderPanePopupTest, ItsItemsAddTheAddressOrDomainToEitherSenderListAndItsFileOnlyWhereAnAddressIsKnown)
{
    start({.friends = {{"Old Friend", true}}});
    senders().appendCaption("Ann Lee", "Ann@Example.org");
    senders().appendCaption("Bob");

    // All four items, address and domain for either list, follow the one question whether the
    // selected sender has an address.
    EXPECT_EQ(enabledPopupItems(0), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(enabledPopupItems(1), (std::vector<bool>{false, false, false, false}));
    // Bob is selected and has no address: the commands, called all the same, add nothing.
    EXPECT_FALSE(popupItems().addressToFriends->isEnabled());
    commands->addSelectedSenderAddress(RuleListId::Friends);
    commands->addSelectedSenderDomain(RuleListId::NotFriends);
    EXPECT_EQ(entriesOf(RuleListId::Friends), (RuleList{{"Old Friend", true}}));
    EXPECT_TRUE(entriesOf(RuleListId::NotFriends).empty());

    select(senders(), {0});
    popupItems().addressToFriends->trigger();
    popupItems().domainToNotFriends->trigger();
    // The address is lower-cased and goes behind the entry that was there; the domain entry starts
    // with "@". Both are exact entries.
    EXPECT_EQ(entriesOf(RuleListId::Friends), (RuleList{{"Old Friend", true}, {"ann@example.org", true}}));
    EXPECT_EQ(entriesOf(RuleListId::NotFriends), (RuleList{{"@example.org", true}}));
    EXPECT_EQ(onDisk(RuleListId::Friends), entriesOf(RuleListId::Friends));
    EXPECT_EQ(onDisk(RuleListId::NotFriends), entriesOf(RuleListId::NotFriends));

    // An entry the list holds in any case is not added again.
    refill(RuleListId::NotFriends, {{"ANN@example.org", false}});
    popupItems().addressToNotFriends->trigger();
    popupItems().domainToFriends->trigger();
    // The second trigger finds the domain the first one added and does nothing, without a box.
    popupItems().domainToFriends->trigger();
    EXPECT_EQ(entriesOf(RuleListId::NotFriends), (RuleList{{"ANN@example.org", false}}));
    EXPECT_EQ(entriesOf(RuleListId::Friends),
              (RuleList{{"Old Friend", true}, {"ann@example.org", true}, {"@example.org", true}}));
    EXPECT_EQ(onDisk(RuleListId::Friends), entriesOf(RuleListId::Friends));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SenderPanePopupTest, TheSenderListsAddDialogsOfferTheSelectedSendersAddressAndDomain)
{
    start({.notFriends = {{"eve", true}}});
    senders().appendCaption("Ann Lee", "Ann@Example.org");
    senders().appendCaption("Bob");
    // Whether the dialog shows the two buttons, and whether they are enabled.
    const auto offered = [](QDialog& dialog) {
        auto& address = child<QPushButton>(dialog, "SenderAddressButton");
        auto& domain = child<QPushButton>(dialog, "SenderDomainButton");
        EXPECT_EQ(address.isVisible(), domain.isVisible());
        EXPECT_EQ(address.isEnabled(), domain.isEnabled());
        return std::pair{address.isVisible(), address.isEnabled()};
    };

    select(senders(), {0});
    {
        // Four answers for the four commands below, in the same order: the adding to friends, to
        // not friends and to spam, then the toolbar "Add".
        DialogAnswers answers{&addDialog, &addFilterDialog};
        answers.then([&](QDialog& dialog) {
            EXPECT_EQ(offered(dialog), std::pair(true, true));
            // The button adds and closes in one go with nothing typed: the next answer already
            // belongs to the next command.
            click(dialog, "SenderAddressButton");
        });
        answers.then([&](QDialog& dialog) {
            EXPECT_EQ(offered(dialog), std::pair(true, true));
            click(dialog, "SenderDomainButton");
        });
        answers.then([&](QDialog& dialog) {
            EXPECT_FALSE(offered(dialog).first); // the title lists take no address
            click(dialog, "Button2");
        });
        answers.then([&](QDialog& dialog) {
            EXPECT_EQ(offered(dialog), std::pair(true, true));
            click(dialog, "SenderDomainButton"); // no list chosen yet: refused, the field kept
            EXPECT_EQ(field(dialog).text(), "@example.org");
            click(dialog, "Label4"); // "Friends list"
            // The same click as before, accepted now that a list is chosen.
            click(dialog, "SenderDomainButton");
        });
        test::menuItem(*window, names::kFriendsAddItem).trigger();
        test::menuItem(*window, names::kNotFriendsAddItem).trigger();
        test::menuItem(*window, names::kSpamAddItem).trigger();
        test::toolButton(*window, names::kAddFilterButton).click();
    }
    EXPECT_EQ(boxes, std::vector<QString>{"Please select filter list !"});
    // The address came from the popup "Add" and the domain from the toolbar, both lower-cased and
    // exact.
    EXPECT_EQ(entriesOf(RuleListId::Friends), (RuleList{{"ann@example.org", true}, {"@example.org", true}}));
    EXPECT_EQ(entriesOf(RuleListId::NotFriends), (RuleList{{"eve", true}, {"@example.org", true}}));
    EXPECT_TRUE(entriesOf(RuleListId::Spam).empty());
    EXPECT_TRUE(entriesOf(RuleListId::NotSpam).empty());
    EXPECT_EQ(onDisk(RuleListId::Friends), entriesOf(RuleListId::Friends));
    EXPECT_EQ(onDisk(RuleListId::NotFriends), entriesOf(RuleListId::NotFriends));

    // A sender without an address: offered, but disabled.
    select(senders(), {1});
    // The type is spelled out because the two pointers have different types, from which no common
    // list type could be deduced.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&addDialog, &addFilterDialog}) {
        DialogAnswers answers{dialog};
        answers.then([&](QDialog& shown) {
            // Visible but disabled: the list could take an address, but "Bob" has none.
            EXPECT_EQ(offered(shown), std::pair(true, false));
            click(shown, "Button2");
        });
        if (dialog == &addDialog)
            test::menuItem(*window, names::kNotFriendsAddItem).trigger();
        else
            test::toolButton(*window, names::kAddFilterButton).click();
    }
    // Both dialogs were left by "Cancel", so the list is as the first round left it.
    EXPECT_EQ(entriesOf(RuleListId::NotFriends), (RuleList{{"eve", true}, {"@example.org", true}}));
}

} // namespace
} // namespace quellix::ui
