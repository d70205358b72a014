// SPDX-License-Identifier: GPL-3.0-or-later
// The rule book on its own: which lists it loaded whole, what it reports of a change, and
// which files it writes or leaves alone.
#include "rules/rule_book.h"

#include "platform/io_error.h"
#include "rules/rule_file.h"
#include "rules/rule_list_observer.h"
#include "support/file_bytes.h"
#include "support/file_capabilities.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quellix {
namespace {

// Each test gets a fresh fixture, so the folder, the book and the reports start empty. The book
// and file() name the same folder: a test can change a file behind the book's back, then compare
// what the book holds in memory with what is on disk.
class RuleBookTest : public ::testing::Test {
protected:
    std::string file(RuleListId id) const { return folder.file(std::string(ruleFileName(id))); }

    // Reads the file anew into a separate list, past the book, so a change the book holds but has
    // not written does not show up here.
    RuleList onDisk(RuleListId id) const
    {
        RuleList list;
        loadRuleFile(list, file(id));
        return list;
    }

    // A book loaded from these lists' files, reporting its changes into `reports`.
    RuleBook& loaded(const RuleLists& lists)
    {
        // All four files are written, also for lists left empty, so a test using loaded() starts
        // with no file missing.
        for (const RuleListId id : kAllRuleLists)
            writeRuleFile(lists[id], file(id));
        book.load();
        // Set only after load(), so `reports` holds what happened after loading.
        book.setChangeHandler([this](RuleListId id) { reports.push_back(id); });
        return book;
    }

    // Must stay declared before `book`, whose initializer takes its path: members are built in the
    // order of declaration.
    test::TempFolder folder;
    RuleBook book{folder.path()};
    // One entry for each call of the change handler, in order and with repeats kept, so a change
    // reported twice would show as two entries.
    std::vector<RuleListId> reports;
};

TEST_F(RuleBookTest, LoadingReadsTheFourFilesAndLeavesThemAsTheyAre)
{
    const RuleLists lists{.spam = {{"cheap", false}, {"Viagra Now", true}},
                          .notSpam = {},
                          .friends = {{"Ann Lee", true}},
                          .notFriends = {{"eve", false}}};
    // Encoded from the list itself, so the last check compares the file after loading with the
    // bytes it should have held before; loading must not rewrite it.
    const std::string spamBytes = encodeRuleRecords(lists.spam);
    loaded(lists);

    for (const RuleListId id : kAllRuleLists) {
        EXPECT_EQ(book[id], lists[id]);
        EXPECT_TRUE(book.wasReadAtStart(id));
        EXPECT_FALSE(book.isUnwritten(id));
    }
    EXPECT_EQ(book.lists().friends, lists.friends);
    EXPECT_FALSE(book.listNotReadAtStart());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(test::readFileBytes(file(RuleListId::Spam)), spamBytes);
}

TEST_F(RuleBookTest, MissingFilesLoadAsEmptyListsThatMayBeWritten)
{
    // None of the four files exists yet. That is no error: the lists stay empty and count as read,
    // which is what lets the write below go through.
    book.load();
    book.append(RuleListId::NotFriends, {{"eve", true}});
    book.write(RuleListId::NotFriends);
    EXPECT_EQ(onDisk(RuleListId::NotFriends), (RuleList{{"eve", true}}));
    // Writing one list creates that list's file alone.
    EXPECT_FALSE(std::filesystem::exists(file(RuleListId::Spam)));
}

// A folder stands where the not-spam file should be: loading stops there.
TEST_F(RuleBookTest, AListNotReadAtStartAndTheListsAfterItAreNeverWritten)
{
    writeRuleFile({{"kept", false}}, file(RuleListId::Spam));
    ASSERT_TRUE(std::filesystem::create_directory(file(RuleListId::NotSpam)));
    // This file is sound and readable. It stays unread only because loading stops at the list
    // before it.
    writeRuleFile({{"Ann", true}}, file(RuleListId::Friends));
    const std::string friendsBytes = test::readFileBytes(file(RuleListId::Friends));

    EXPECT_THROW(book.load(), IoError);
    // What was read before the failure is kept, although load() threw.
    EXPECT_EQ(book[RuleListId::Spam], (RuleList{{"kept", false}}));
    EXPECT_TRUE(book[RuleListId::Friends].empty());
    // Names the first list that failed, though the two after it are unread as well.
    EXPECT_EQ(book.listNotReadAtStart(), RuleListId::NotSpam);

    // The expected values follow the loading order: spam comes before the folder and is read, the
    // folder's own list and the two after it are not.
    const struct {
        RuleListId id;
        bool read;
    } cases[] = {{RuleListId::Spam, true},
                 {RuleListId::NotSpam, false},
                 {RuleListId::Friends, false},
                 {RuleListId::NotFriends, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.id));
        EXPECT_EQ(book.wasReadAtStart(c.id), c.read);
        // An unread list can still be edited in memory; it is the write that is refused.
        book.append(c.id, {{"new", true}});
        if (c.read) {
            book.write(c.id);
            EXPECT_EQ(onDisk(c.id), book[c.id]);
            continue;
        }
        try {
            book.write(c.id);
            // Reached only if write() returned without throwing. The failure is noted and the loop
            // goes on to the remaining lists.
            ADD_FAILURE() << "written";
        } catch (const RuleListNotReadAtStart& refusal) {
            EXPECT_EQ(refusal.path(), file(c.id));
            EXPECT_EQ(std::string(refusal.what()), "The list was not saved, because its file \"" + file(c.id) +
                                                       "\" was not read at start and is left as it is");
        }
        // Refused once is told once: the list counts as written.
        EXPECT_FALSE(book.isUnwritten(c.id));
    }
    EXPECT_TRUE(std::filesystem::is_directory(file(RuleListId::NotSpam)));
    EXPECT_EQ(test::readFileBytes(file(RuleListId::Friends)), friendsBytes);
    // This file was missing from the beginning, yet the refused write does not create it. A
    // missing file may be written only when loading got as far as finding it missing.
    EXPECT_FALSE(std::filesystem::exists(file(RuleListId::NotFriends)));
}

TEST_F(RuleBookTest, EachChangeOfContentIsReportedOnceAndAnEditThatChangesNothingIsNot)
{
    const RuleList start{{"a", false}, {"b", true}, {"c", false}};
    // Each edit starts from `start` and is judged by the list after it and by whether the change
    // handler was called. Past-the-end rows and edits that leave the content equal must neither
    // throw nor report.
    const struct {
        const char* edit;
        std::function<void(RuleBook&)> run;
        RuleList after;
        bool reported;
    } cases[] = {
        {"append two",
         [](RuleBook& b) {
             // The second entry repeats one already in the list. Both are kept: append does not
             // merge duplicates.
             b.append(RuleListId::Spam, {{"d", true}, {"a", false}});
         },
         {{"a", false}, {"b", true}, {"c", false}, {"d", true}, {"a", false}},
         true},
        {"append none", [](RuleBook& b) { b.append(RuleListId::Spam, {}); }, start, false},
        {"replace the flag",
         [](RuleBook& b) {
             b.replace(RuleListId::Spam, 1, {"b", false});
         },
         {{"a", false}, {"b", false}, {"c", false}},
         true},
        {"replace the text",
         [](RuleBook& b) {
             // A change of letter case alone counts as a change of the text.
             b.replace(RuleListId::Spam, 0, {"A", false});
         },
         {{"A", false}, {"b", true}, {"c", false}},
         true},
        {"replace by the same",
         [](RuleBook& b) {
             b.replace(RuleListId::Spam, 1, {"b", true});
         },
         start, false},
        {"replace past the end",
         [](RuleBook& b) {
             // The list has rows 0 to 2, so 3 is the first row past the end.
             b.replace(RuleListId::Spam, 3, {"x", true});
         },
         start, false},
        {"remove two",
         [](RuleBook& b) {
             // Rows may come unsorted and repeated, and they mean positions before anything is
             // removed: rows 0 and 2 go, leaving "b". The repeated 2 must not take a further
             // entry.
             b.remove(RuleListId::Spam, {2, 0, 2});
         },
         {{"b", true}},
         true},
        {"remove past the end", [](RuleBook& b) { b.remove(RuleListId::Spam, {3}); }, start, false},
        {"reorder",
         [](RuleBook& b) {
             // Each number is the old row of the entry that lands in that place: old rows 2, 0, 1
             // give c, a, b. Read the other way round, as the place each entry moves to, it would
             // give b, c, a.
             b.reorder(RuleListId::Spam, {2, 0, 1});
         },
         {{"c", false}, {"a", false}, {"b", true}},
         true},
        {"reorder as it is",
         [](RuleBook& b) {
             b.reorder(RuleListId::Spam, {0, 1, 2});
         },
         start, false},
    };
    loaded({.spam = start});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        // Five rows cover the longest result of any case, the one after "append two". For shorter
        // lists the surplus rows are ignored, so the list is emptied either way.
        book.remove(RuleListId::Spam, {0, 1, 2, 3, 4});
        book.append(RuleListId::Spam, start);
        // Puts `start` on disk and clears the unwritten mark, so that both checks below speak of
        // the case's edit alone.
        book.write(RuleListId::Spam);
        reports.clear();

        c.run(book);
        EXPECT_EQ(book[RuleListId::Spam], c.after);
        // One report for the whole edit, also where it adds or removes two entries.
        EXPECT_EQ(reports, c.reported ? std::vector<RuleListId>{RuleListId::Spam} : std::vector<RuleListId>{});
        EXPECT_EQ(book.isUnwritten(RuleListId::Spam), c.reported);
        EXPECT_EQ(onDisk(RuleListId::Spam), start); // the book writes only when told
        EXPECT_FALSE(book.isUnwritten(RuleListId::NotSpam));
    }
    // The last case left three entries. An order must name each row exactly once: the first here
    // repeats row 0 and omits row 2, the second is one row short.
    EXPECT_THROW(book.reorder(RuleListId::Spam, {0, 0, 1}), std::invalid_argument);
    EXPECT_THROW(book.reorder(RuleListId::Spam, {0, 1}), std::invalid_argument);
}

TEST_F(RuleBookTest, AFailedWriteThrowsAndCountsAsWritten)
{
    loaded({.friends = {{"ann", true}}});
    book.append(RuleListId::Friends, {{"bob", true}});
    // A folder in the file's place makes the write fail, without the list having been marked as
    // unread.
    std::filesystem::remove(file(RuleListId::Friends));
    ASSERT_TRUE(std::filesystem::create_directory(file(RuleListId::Friends)));
    EXPECT_THROW(book.write(RuleListId::Friends), IoError);
    EXPECT_FALSE(book.isUnwritten(RuleListId::Friends));
    // The failure costs no entries: the edit stays in memory, ready for another try.
    EXPECT_EQ(book[RuleListId::Friends], (RuleList{{"ann", true}, {"bob", true}}));

    std::filesystem::remove(file(RuleListId::Friends));
    // The write goes through although the list no longer counts as unwritten, so write() must not
    // skip a list on that ground. The file being gone does not hinder it either.
    book.write(RuleListId::Friends);
    EXPECT_EQ(onDisk(RuleListId::Friends), (RuleList{{"ann", true}, {"bob", true}}));
}

// What an observer of one list sees: the list as it was before each change, as it is after.
class RecordingObserver : public RuleListObserver {
public:
    // Keeps a reference to the book, not a copy, so that each note can read the list's size at the
    // moment of the call. The book must outlive the observer.
    explicit RecordingObserver(const RuleBook& book) : book_(book) {}

    void entriesAboutToBeAppended(std::size_t first, std::size_t count) override
    {
        note("append " + std::to_string(first) + "+" + std::to_string(count));
    }
    void entriesAppended() override { note("appended"); }
    void entryAboutToBeRemoved(std::size_t row) override { note("remove " + std::to_string(row)); }
    void entryRemoved() override { note("removed"); }
    void entryAboutToBeInserted(std::size_t row) override { note("insert " + std::to_string(row)); }
    void entryInserted() override { note("inserted"); }
    void entryReplaced(std::size_t row) override { note("replaced " + std::to_string(row)); }
    void entriesAboutToBeReordered() override { note("reorder"); }
    void entriesReordered(const std::vector<std::size_t>& order) override
    {
        std::string rows;
        for (const std::size_t row : order)
            rows += std::to_string(row);
        // The rows are joined without a separator, so the order {1, 0} reads "10". This is
        // unambiguous only for lists of up to ten rows.
        note("reordered " + rows);
    }
    void entriesAboutToBeReset() override { note("reset"); }
    void entriesReset() override { note("was reset"); }

    std::vector<std::string> seen;

private:
    // Each note with the list's size at that moment.
    void note(const std::string& what)
    {
        // The size tells whether a call came before or after the change itself: an append of two
        // to one entry gives "@1", then "@3". It is the not-spam list's size, so the observer must
        // be set on that list.
        seen.push_back(what + " @" + std::to_string(book_[RuleListId::NotSpam].size()));
    }

    const RuleBook& book_;
};

TEST_F(RuleBookTest, AnObserverSeesEachChangeOfItsListBeforeAndAfter)
{
    RecordingObserver observer(book);
    // Set before loading, so the entries read from the file are seen too, as an append to an empty
    // list.
    book.setObserver(RuleListId::NotSpam, &observer);
    writeRuleFile({{"x", false}}, file(RuleListId::NotSpam));
    book.load();
    book.append(RuleListId::NotSpam, {{"y", true}, {"z", false}});
    // A change of another list must leave no note with this observer.
    book.append(RuleListId::Spam, {{"other list", true}});
    book.replace(RuleListId::NotSpam, 1, {"Y", true});
    // Rows 0 and 2 are removed one by one from the highest down. Taking row 0 first would shift
    // the last entry to row 1, and row 2 would no longer name it.
    book.remove(RuleListId::NotSpam, {0, 2});
    book.append(RuleListId::NotSpam, {{"a", false}});
    // The list is "Y", "a" here, and old rows 1, 0 turn it into "a", "Y".
    book.reorder(RuleListId::NotSpam, {1, 0});
    EXPECT_EQ(observer.seen, (std::vector<std::string>{"append 0+1 @0", "appended @1", // the load
                                                       "append 1+2 @1", "appended @3", //
                                                       "replaced 1 @3",                //
                                                       "remove 2 @3", "removed @2",    // last row first
                                                       "remove 0 @2", "removed @1",    //
                                                       "append 1+1 @1", "appended @2", //
                                                       "reorder @2", "reordered 10 @2"}));
    EXPECT_EQ(book[RuleListId::NotSpam], (RuleList{{"a", false}, {"Y", true}}));
}

// --- a file changed on disk by another program --------------------------------------------

TEST_F(RuleBookTest, AReloadTakesAnotherProgramsContentButNotTheBooksOwnWritesNorAMissingFile)
{
    // "pills" stands in both lists. A reload must replace the whole list, leaving no "cheap"
    // behind and no second "pills".
    const RuleList start{{"cheap", false}, {"pills", true}};
    const RuleList imported{{"lottery", true}, {"casino", false}, {"pills", true}};
    const struct {
        const char* what;
        // Gets the book for a change the book makes itself, and the path for one made past it.
        std::function<void(RuleBook&, const std::string&)> onDisk;
        bool reloaded;
        RuleList after;
    } cases[] = {
        {"nothing happened", [](RuleBook&, const std::string&) {}, false, start},
        {"the book wrote its own change",
         [](RuleBook& b, const std::string&) {
             // After its own write the book must know the new bytes as its own, or it would take
             // them for another program's change.
             b.append(RuleListId::Spam, {{"own", true}});
             b.write(RuleListId::Spam);
         },
         false,
         {{"cheap", false}, {"pills", true}, {"own", true}}},
        {"another program wrote the same bytes again",
         [&start](RuleBook&, const std::string& path) { writeRuleFile(start, path); }, false, start},
        {"another program replaced the file",
         [&imported](RuleBook&, const std::string& path) { writeRuleFile(imported, path); }, true, imported},
        {"another program rewrote it in place, with a piece of a record after",
         [&imported](RuleBook&, const std::string& path) {
             // The two bytes after the last whole record are no complete record. The whole records
             // are taken and the rest is ignored, without an error.
             test::writeFileBytes(path, encodeRuleRecords(imported) + "xy");
         },
         true, imported},
        {"the file was removed", [](RuleBook&, const std::string& path) { std::filesystem::remove(path); }, false,
         start},
        {"a folder stands in its place",
         [](RuleBook&, const std::string& path) {
             // Unlike a file that may not be opened, a folder here is treated like a missing file:
             // no exception, and the list stays as it was.
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         },
         false, start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder and a book for each case, so a removed file or a folder in its place does not
        // carry over into the next one.
        const test::TempFolder caseFolder;
        const std::string spamFile = caseFolder.file(std::string(ruleFileName(RuleListId::Spam)));
        writeRuleFile(start, spamFile);
        RuleBook caseBook(caseFolder.path());
        caseBook.load();
        c.onDisk(caseBook, spamFile);
        std::vector<RuleListId> caseReports;
        // Set after the case has run, so the append in the book's own write is not recorded; what
        // is left to catch is a report made by the reload.
        caseBook.setChangeHandler([&caseReports](RuleListId id) { caseReports.push_back(id); });

        EXPECT_EQ(caseBook.reloadIfChanged(RuleListId::Spam), c.reloaded);
        EXPECT_EQ(caseBook[RuleListId::Spam], c.after);
        // What came from the file is no change of the book's: nothing to report or to write.
        EXPECT_TRUE(caseReports.empty());
        EXPECT_FALSE(caseBook.isUnwritten(RuleListId::Spam));
        EXPECT_TRUE(caseBook.wasReadAtStart(RuleListId::Spam));
        // Once read, the same content is no change any more.
        EXPECT_FALSE(caseBook.reloadIfChanged(RuleListId::Spam));
        // These files never existed, neither at loading nor now, which is no change.
        for (const RuleListId other : {RuleListId::NotSpam, RuleListId::Friends, RuleListId::NotFriends})
            EXPECT_FALSE(caseBook.reloadIfChanged(other));
    }
}

// The window's edit comes after another program's write, whose notice has not come yet: the
// edit is refused rather than written over the file, and the list shows the file.
TEST_F(RuleBookTest, AWriteOverAnotherProgramsChangeIsRefusedAndTheListReloaded)
{
    loaded({.friends = {{"ann", true}}});
    // Only in memory so far; the file still holds what was loaded until the next write replaces
    // it.
    book.append(RuleListId::Friends, {{"bob", true}});
    const RuleList imported{{"carl", true}, {"dora", false}};
    writeRuleFile(imported, file(RuleListId::Friends));

    try {
        book.write(RuleListId::Friends);
        ADD_FAILURE() << "written over";
    } catch (const RuleFileChangedOnDisk& refusal) {
        EXPECT_EQ(refusal.path(), file(RuleListId::Friends));
    }
    EXPECT_EQ(onDisk(RuleListId::Friends), imported);
    // The refused edit is gone from the list: "bob" is not merged into the file's content.
    EXPECT_EQ(book[RuleListId::Friends], imported);
    EXPECT_FALSE(book.isUnwritten(RuleListId::Friends));

    // The change made again lands on what the file holds.
    book.append(RuleListId::Friends, {{"bob", true}});
    // Accepted this time, because the reload made the file's present content the one the book
    // compares with.
    book.write(RuleListId::Friends);
    EXPECT_EQ(onDisk(RuleListId::Friends), (RuleList{{"carl", true}, {"dora", false}, {"bob", true}}));
}

// A file the user may no longer read and write is handled as at start: the list keeps what was
// read (nothing), its file is never written over, and it is not read again in this run.
TEST_F(RuleBookTest, AFileThatCannotBeReadAnyMoreLeavesItsListUnreadForTheRun)
{
    loaded({.notSpam = {{"invoice", false}}});
    const RuleList imported{{"invoice", false}, {"receipt", true}};
    writeRuleFile(imported, file(RuleListId::NotSpam));
    // Leaves the file readable but not writable. That is enough for the book to refuse it.
    ASSERT_EQ(::chmod(file(RuleListId::NotSpam).c_str(), 0444), 0);
    {
        // Permission bits do not bind a process that holds file capabilities, as root does on
        // Linux, so the check runs without them. The block gives them back before the rest of the
        // test.
        const test::WithoutFileCapabilities capabilities;
        EXPECT_THROW(book.reloadIfChanged(RuleListId::NotSpam), IoError);
    }
    // Even "invoice", read without trouble at loading, is dropped from the list.
    EXPECT_TRUE(book[RuleListId::NotSpam].empty());
    EXPECT_EQ(book.listNotReadAtStart(), RuleListId::NotSpam);

    ASSERT_EQ(::chmod(file(RuleListId::NotSpam).c_str(), 0644), 0);
    // The file can be opened again and differs from what was loaded, but the list stays marked as
    // unread and the file is not looked at.
    EXPECT_FALSE(book.reloadIfChanged(RuleListId::NotSpam));
    book.append(RuleListId::NotSpam, {{"new", true}});
    EXPECT_THROW(book.write(RuleListId::NotSpam), RuleListNotReadAtStart);
    EXPECT_EQ(onDisk(RuleListId::NotSpam), imported);
}

// --- undo ---------------------------------------------------------------------------------

// Each kind of change, made in turn on one list, then taken back in turn, last first; each
// undo gives back the list as it was before that change.
TEST_F(RuleBookTest, UndoTakesBackEachKindOfChangeLastFirst)
{
    const struct {
        const char* change;
        std::function<void(RuleBook&)> make;
    } changes[] = {
        {"append",
         [](RuleBook& b) {
             b.append(RuleListId::Spam, {{"d", true}, {"e", false}});
         }},
        {"replace",
         [](RuleBook& b) {
             b.replace(RuleListId::Spam, 1, {"B", false});
         }},
        {"remove",
         [](RuleBook& b) {
             // The list has five entries by now: a, B, c, d, e. Rows 0, 2 and 4 go and leave B, d,
             // so the undo must put three entries back at places that are not next to each other.
             b.remove(RuleListId::Spam, {0, 4, 2});
         }},
        {"reorder",
         [](RuleBook& b) {
             b.reorder(RuleListId::Spam, {1, 0});
         }},
        {"append one more",
         [](RuleBook& b) {
             b.append(RuleListId::Spam, {{"f", true}});
         }},
    };
    loaded({.spam = {{"a", false}, {"b", true}, {"c", false}}});
    // Loading is not a change that can be taken back.
    EXPECT_FALSE(book.canUndo());
    // Used as a stack: a copy is pushed before each change and popped after its undo, so back() is
    // what the next undo must restore.
    std::vector<RuleList> before;
    for (const auto& c : changes) {
        before.push_back(book[RuleListId::Spam]);
        c.make(book);
        // A change without effect would leave nothing to undo and put the undos below out of step
        // with the copies.
        ASSERT_NE(book[RuleListId::Spam], before.back()) << c.change;
        EXPECT_TRUE(book.canUndo());
    }
    for (auto c = std::rbegin(changes); c != std::rend(changes); ++c) {
        SCOPED_TRACE(c->change);
        reports.clear();
        EXPECT_EQ(book.undo(), std::vector<RuleListId>{RuleListId::Spam});
        EXPECT_EQ(book[RuleListId::Spam], before.back());
        // Reported as any change, for the window to write.
        EXPECT_FALSE(reports.empty());
        EXPECT_TRUE(book.isUnwritten(RuleListId::Spam));
        before.pop_back();
    }
    // Five undos use up five changes, so an undo is not itself recorded as a change to undo.
    EXPECT_FALSE(book.canUndo());
    // With nothing left, undo() names no list and alters nothing.
    EXPECT_TRUE(book.undo().empty());
    EXPECT_EQ(book[RuleListId::Spam], (RuleList{{"a", false}, {"b", true}, {"c", false}}));
}

TEST_F(RuleBookTest, AStepIsUndoneWholeAndAReloadForgetsOnlyItsOwnListsChanges)
{
    loaded({.spam = {{"a", false}}, .friends = {{"ann", true}}});
    // Made outside any step, so it is a step of its own.
    book.append(RuleListId::Friends, {{"bob", true}});
    book.beginStep();
    book.append(RuleListId::Spam, {{"b", true}});
    book.beginStep(); // nested: still the same step
    book.replace(RuleListId::Spam, 0, {"a", true});
    // Ends the inner level only. The step stays open, and the not-friends change below still joins
    // it.
    book.endStep();
    book.append(RuleListId::NotFriends, {{"eve", true}});
    book.endStep();
    // A separate step that touches the spam list alone. Once the reload forgets it nothing remains
    // of it, and the first undo must pass over it rather than do nothing.
    book.append(RuleListId::Spam, {{"c", false}});

    // The file of the spam list changes on disk: its changes can no longer be taken back.
    writeRuleFile({{"imported", true}}, file(RuleListId::Spam));
    ASSERT_TRUE(book.reloadIfChanged(RuleListId::Spam));

    // What is left of the step: the not-friends change alone.
    EXPECT_EQ(book.undo(), std::vector<RuleListId>{RuleListId::NotFriends});
    EXPECT_TRUE(book[RuleListId::NotFriends].empty());
    EXPECT_EQ(book[RuleListId::Spam], (RuleList{{"imported", true}}));
    EXPECT_EQ(book.undo(), std::vector<RuleListId>{RuleListId::Friends});
    EXPECT_EQ(book[RuleListId::Friends], (RuleList{{"ann", true}}));
    EXPECT_FALSE(book.canUndo());
}

TEST_F(RuleBookTest, AnObserverSeesAnUndoneRemovalAndAReload)
{
    RecordingObserver observer(book);
    book.setObserver(RuleListId::NotSpam, &observer);
    writeRuleFile({{"x", false}, {"y", false}, {"z", false}}, file(RuleListId::NotSpam));
    book.load();
    book.remove(RuleListId::NotSpam, {0, 2});
    // Drops the notes of the load and the removal, so that the undo comes first.
    observer.seen.clear();
    // Entries come back from the lowest row up, each at its old place: "x" at row 0 before "y",
    // then "z" at row 2. The other way round, row 2 would lie past the end of a one-entry list.
    book.undo();
    writeRuleFile({{"w", false}}, file(RuleListId::NotSpam));
    // A reload is seen as one reset from three entries to one, not as removals and an append; the
    // first load, by contrast, is seen as an append.
    book.reloadIfChanged(RuleListId::NotSpam);
    EXPECT_EQ(observer.seen, (std::vector<std::string>{"insert 0 @1", "inserted @2", //
                                                       "insert 2 @2", "inserted @3", //
                                                       "reset @3", "was reset @1"}));
    EXPECT_EQ(book[RuleListId::NotSpam], (RuleList{{"w", false}}));
}

} // namespace
} // namespace quellix
