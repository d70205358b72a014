// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/rule_list_model.h"

#include "text/display_text.h"
#include "ui/dragged_entries.h"

#include <QMimeData>

#include <algorithm>
#include <numeric>

namespace quellix::ui {
namespace {

// The one conversion from stored bytes to display text. data() and sortOnce() share it, so the
// sorted order is that of the texts the user sees.
QString shownText(const RuleEntry& entry)
{
    return QString::fromStdString(text::displayUtf8(entry.text));
}

} // namespace

// Registers the model as the observer of its list. Changes go through the book, and the entry
// callbacks below turn them into Qt's model signals. The destructor calls the book again, so the
// book must outlive the model.
RuleListModel::RuleListModel(RuleBook& book, RuleListId id, QString caption, QObject* parent)
    : QAbstractListModel(parent), book_(book), id_(id), caption_(std::move(caption))
{
    book_.setObserver(id_, this);
}

RuleListModel::~RuleListModel()
{
    book_.setObserver(id_, nullptr);
}

int RuleListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the invalid root index has rows, and an entry reports no children.
    return parent.isValid() ? 0 : static_cast<int>(entries().size());
}

QVariant RuleListModel::data(const QModelIndex& index, int role) const
{
    // Rejects an invalid index, one of another model and a row out of range before the row is used
    // as a subscript.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RuleEntry& entry = entries()[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return shownText(entry);
    case Qt::CheckStateRole:
        return entry.exact ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

// Only the check box can be changed here; the text is carried over unchanged. No dataChanged is
// emitted at this point, as that is the task of entryReplaced. A partially checked value counts as
// not exact.
bool RuleListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const auto row = static_cast<std::size_t>(index.row());
    book_.replace(id_, row, {entries()[row].text, value.toInt() == Qt::Checked});
    return true;
}

Qt::ItemFlags RuleListModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the list itself. It alone accepts drops, so entries are dropped
    // onto the list and not onto one of its rows.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

QVariant RuleListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return caption_;
    return {};
}

QStringList RuleListModel::mimeTypes() const
{
    return {draggedEntriesMimeType()};
}

QMimeData* RuleListModel::mimeData(const QModelIndexList& indexes) const
{
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : indexes) {
        if (checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            rows.push_back(static_cast<std::size_t>(index.row()));
    }
    // Indexes may come in the order of selection and name a row more than once. Rows 5, 2, 5
    // become 2, 5, so the dragged entries keep the list's order and each goes along once.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    RuleList dragged;
    for (const std::size_t row : rows)
        dragged.push_back(entries()[row]);
    // Ownership passes to the caller, as Qt expects of mimeData().
    return draggedEntriesData(dragged).release();
}

// The drop position is ignored because dropMimeData appends to the end wherever the entries are
// let go.
bool RuleListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int /*row*/, int /*column*/,
                                    const QModelIndex& /*parent*/) const
{
    return data != nullptr && action == Qt::CopyAction && data->hasFormat(draggedEntriesMimeType());
}

bool RuleListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const std::optional<RuleList> dropped = draggedEntries(*data);
    // Data that has the right format but yields no entry list is refused, and the book stays
    // untouched.
    if (!dropped)
        return false;
    book_.append(id_, *dropped);
    return true;
}

Qt::DropActions RuleListModel::supportedDragActions() const
{
    return Qt::CopyAction; // a drag copies: the source keeps its entries
}

Qt::DropActions RuleListModel::supportedDropActions() const
{
    return Qt::CopyAction;
}

// Sorts row numbers, not entries: order[i] is the old row of the entry that comes to row i.
// "pear", "apple", "fig" give {1, 2, 0}. The texts are converted once beforehand, not at each
// comparison, and equal ones keep their relative order.
void RuleListModel::sortOnce()
{
    std::vector<QString> texts;
    texts.reserve(entries().size());
    for (const RuleEntry& entry : entries())
        texts.push_back(shownText(entry));
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&texts](std::size_t a, std::size_t b) {
        return QString::localeAwareCompare(texts[a], texts[b]) < 0;
    });
    book_.reorder(id_, order);
}

// Qt wants the last row inclusive: first 4 and count 2 announce rows 4 to 5. A count of 0 would
// put the last row before the first, so `count` must be at least 1.
void RuleListModel::entriesAboutToBeAppended(std::size_t first, std::size_t count)
{
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + count - 1));
}

void RuleListModel::entriesAppended()
{
    endInsertRows();
}

void RuleListModel::entryAboutToBeRemoved(std::size_t row)
{
    // Must be followed by entryRemoved once the entry is gone: Qt needs the begin and end calls in
    // pairs around the change.
    beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
}

void RuleListModel::entryRemoved()
{
    endRemoveRows();
}

void RuleListModel::entryAboutToBeInserted(std::size_t row)
{
    beginInsertRows({}, static_cast<int>(row), static_cast<int>(row));
}

void RuleListModel::entryInserted()
{
    endInsertRows();
}

void RuleListModel::entryReplaced(std::size_t row)
{
    const QModelIndex changed = index(static_cast<int>(row));
    // Names both roles, as a replacement may change the text, the exact flag or both.
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::CheckStateRole});
}

void RuleListModel::entriesAboutToBeReordered()
{
    // The signal comes before the snapshot because views may create persistent indexes in answer
    // to it, and those have to be moved too.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    persistentBeforeReorder_ = persistentIndexList();
}

void RuleListModel::entriesReordered(const std::vector<std::size_t>& order)
{
    // The selection and the current entry follow their entries to their new rows.
    std::vector<int> newRowOf(order.size());
    // Inverts `order`, which maps new rows to old ones. {1, 2, 0} becomes {2, 0, 1}: the entry
    // once in row 0 is now in row 2.
    for (std::size_t i = 0; i < order.size(); ++i)
        newRowOf[order[i]] = static_cast<int>(i);
    QModelIndexList moved;
    moved.reserve(persistentBeforeReorder_.size());
    for (const QModelIndex& before : persistentBeforeReorder_)
        moved.append(index(newRowOf[static_cast<std::size_t>(before.row())], before.column()));
    // The two lists are matched by position, so `moved` must hold one index for each one in the
    // snapshot, in the same order.
    changePersistentIndexList(persistentBeforeReorder_, moved);
    persistentBeforeReorder_.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// For changes not described row by row; a reset makes the views drop their selection and current
// entry, which a reorder keeps.
void RuleListModel::entriesAboutToBeReset()
{
    beginResetModel();
}

void RuleListModel::entriesReset()
{
    endResetModel();
}

} // namespace quellix::ui
