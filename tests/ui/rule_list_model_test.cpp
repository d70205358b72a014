// SPDX-License-Identifier: GPL-3.0-or-later
// The model of one rule list over the rule book: what a view reads from it, what a tick and a
// drop change in the book, and that it tells every change the way Qt's views expect.
#include "ui/rule_list_model.h"

#include "support/temp_folder.h"
#include "ui/dragged_entries.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quellix::ui {
namespace {

// Collects what the model tester finds wrong, instead of only printing it.
class ModelTesterFindings {
public:
    // The handler is one for the whole process, so the one it displaces is kept and put back by
    // the destructor. Copying is deleted because a second destructor would restore it again.
    ModelTesterFindings() { previous_ = qInstallMessageHandler(&ModelTesterFindings::collect); }
    ~ModelTesterFindings() { qInstallMessageHandler(previous_); }
    ModelTesterFindings(const ModelTesterFindings&) = delete;
    ModelTesterFindings& operator=(const ModelTesterFindings&) = delete;

    // A Qt message handler is a plain function pointer and cannot carry an object, so the messages
    // live in a static that collect() can reach.
    static std::vector<std::string>& found()
    {
        static std::vector<std::string> messages;
        return messages;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // The category can be null, and building a std::string from null is undefined, so that
        // test comes first. What passes no test here is dropped, as nothing is handed on to
        // previous_.
        if (type != QtDebugMsg && context.category != nullptr && std::string(context.category) == "qt.modeltest")
            found().push_back(message.toStdString());
    }

    QtMessageHandler previous_ = nullptr;
};

class RuleListModelTest : public ::testing::Test {
protected:
    RuleListModelTest()
    {
        // The list is static and outlives each fixture, so it is emptied here; otherwise a finding
        // from one test would fail the next.
        ModelTesterFindings::found().clear();
        book.load(); // no files: four empty lists, read whole
        book.setChangeHandler([this](RuleListId id) { reports.push_back(id); });
    }

    const RuleList& entries() const { return book[RuleListId::Spam]; }

    // The order of these members matters: the book needs the folder's path, the model holds on to
    // the book, and the tester watches the model. Destruction runs in reverse, so the tester goes
    // before the message handler is restored and before the model it watches.
    test::TempFolder folder;
    RuleBook book{folder.path()};
    RuleListModel model{book, RuleListId::Spam, QStringLiteral("Title")};
    ModelTesterFindings findings;
    // In Warning mode the tester logs under the category qt.modeltest, which collect() picks out,
    // and the test runs on to its own checks.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Warning};
    std::vector<RuleListId> reports;
};

TEST_F(RuleListModelTest, EveryChangeOfTheBookIsToldAsViewsExpect)
{
    // The steps leave: pills, Cheap, offer, zed; then Offer in place of offer; then Cheap, Offer
    // once rows 3 and 0 are gone; then Offer, Cheap; after the sort Cheap, Offer; with the drop,
    // three rows.
    book.append(RuleListId::Spam, {{"pills", false}, {"Cheap", true}, {"offer", false}, {"zed", true}});
    // A change of a different list must leave this model alone; the row count of 3 below would
    // show a leak.
    book.append(RuleListId::NotSpam, {{"another list", true}});
    book.replace(RuleListId::Spam, 2, {"Offer", true});
    // Rows 3 and 0 do not touch, so they cannot be told to views as one removed range.
    book.remove(RuleListId::Spam, {3, 0});
    book.reorder(RuleListId::Spam, {1, 0});
    model.setData(model.index(0), Qt::Unchecked, Qt::CheckStateRole);
    model.sortOnce();
    EXPECT_TRUE(model.dropMimeData(draggedEntriesData({{"dropped", true}}).get(), Qt::CopyAction, -1, 0, {}));
    // The first check compares model and book, the second catches both being wrong together.
    EXPECT_EQ(model.rowCount(), static_cast<int>(entries().size()));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(ModelTesterFindings::found(), std::vector<std::string>{});
}

TEST_F(RuleListModelTest, ARowShowsTheEntrysTextAndItsFlag)
{
    // Bytes that are not UTF-8 come from an older copy and show as Windows-1252.
    book.append(RuleListId::Spam, {{"Caf\xC3\xA9 ok", false}, {"Caf\xE9", true}});
    // Both rows show é: row 0 stores it as the two UTF-8 bytes C3 A9, row 1 as the single byte E9,
    // which opens a UTF-8 sequence that nothing continues.
    const struct {
        int row;
        QString shown;
        Qt::CheckState check;
    } rows[] = {{0, QStringLiteral("Café ok"), Qt::Unchecked}, {1, QStringLiteral("Café"), Qt::Checked}};
    for (const auto& r : rows) {
        const QModelIndex index = model.index(r.row);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), r.shown);
        EXPECT_EQ(index.data(Qt::CheckStateRole).toInt(), r.check);
        EXPECT_TRUE(model.flags(index).testFlags(Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled |
                                                 Qt::ItemIsSelectable));
        EXPECT_FALSE(model.flags(index).testFlag(Qt::ItemIsEditable));
    }
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Title");
}

TEST_F(RuleListModelTest, TickingABoxChangesTheEntryInTheBookAndNothingElseDoes)
{
    book.append(RuleListId::Spam, {{"cheap", false}});
    // The append has already been reported, so the list is cleared to count just what the ticks
    // cause.
    reports.clear();

    EXPECT_TRUE(model.setData(model.index(0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(entries(), (RuleList{{"cheap", true}}));
    EXPECT_EQ(reports, std::vector<RuleListId>{RuleListId::Spam});

    EXPECT_FALSE(model.setData(model.index(0), QStringLiteral("other"), Qt::EditRole));
    // Setting the state a row already has succeeds but is no change of the book, so the count of
    // reports stays at 1.
    EXPECT_TRUE(model.setData(model.index(0), Qt::Checked, Qt::CheckStateRole)); // as it is already
    EXPECT_EQ(entries(), (RuleList{{"cheap", true}}));
    EXPECT_EQ(reports.size(), 1U);
}

TEST_F(RuleListModelTest, ADragCarriesTheRowsInListOrderAndADropAppendsThemInOneChange)
{
    book.append(RuleListId::Spam, {{"a", false}, {"b", true}, {"c", true}});
    reports.clear();
    // The rows are passed as 2, 0 and must come out as a, c. The caller owns what mimeData()
    // returns, hence the unique_ptr.
    const std::unique_ptr<QMimeData> dragged(model.mimeData({model.index(2), model.index(0)}));
    EXPECT_EQ(draggedEntries(*dragged), (RuleList{{"a", false}, {"c", true}}));

    EXPECT_TRUE(model.canDropMimeData(dragged.get(), Qt::CopyAction, -1, 0, {}));
    // The drop names row 0, yet both entries follow the three that were there.
    EXPECT_TRUE(model.dropMimeData(dragged.get(), Qt::CopyAction, 0, 0, {})); // lands at the end
    EXPECT_EQ(entries(), (RuleList{{"a", false}, {"b", true}, {"c", true}, {"a", false}, {"c", true}}));
    // Two entries arrived but one report was made, so a listener reacts once per drop.
    EXPECT_EQ(reports, std::vector<RuleListId>{RuleListId::Spam});

    QMimeData text;
    text.setText("plain text");
    EXPECT_FALSE(model.canDropMimeData(&text, Qt::CopyAction, -1, 0, {}));
    EXPECT_FALSE(model.dropMimeData(&text, Qt::CopyAction, -1, 0, {}));
    EXPECT_FALSE(model.dropMimeData(dragged.get(), Qt::MoveAction, -1, 0, {})); // a drop only copies
    EXPECT_EQ(entries().size(), 5U);
}

TEST_F(RuleListModelTest, SortingOnceOrdersByTheShownTextAndTheSelectionFollowsItsEntries)
{
    book.append(RuleListId::Spam, {{"pills", false}, {"offer", true}, {"Cheap", true}, {"offer", false}});
    // A persistent index is moved by the model when rows move; a plain QModelIndex would still say
    // row 3 after the sort.
    const QPersistentModelIndex selected(model.index(3)); // the second "offer"
    model.sortOnce();
    // Equal texts keep their order.
    EXPECT_EQ(entries(), (RuleList{{"Cheap", true}, {"offer", true}, {"offer", false}, {"pills", false}}));
    EXPECT_EQ(selected.row(), 2);
    // The two offers have the same text, so the unticked box is what proves that the index
    // followed the right one, from row 3 to row 2.
    EXPECT_EQ(selected.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(ModelTesterFindings::found(), std::vector<std::string>{});
}

} // namespace
} // namespace quellix::ui
