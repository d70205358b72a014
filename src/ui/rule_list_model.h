// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/rule_book.h"
#include "rules/rule_list_observer.h"

#include <QAbstractListModel>

namespace quellix::ui {

// One list of the rule book as the rows of a one-column view: the entry's text as shown
// (bytes that are not UTF-8 shown as Windows-1252), its exact-match flag as the check box.
// Ticking a box changes the entry in the book; a drag carries the entries of the dragged rows
// and a drop appends the entries it carries. All else about the list, its file above all, is
// the book's.
class RuleListModel : public QAbstractListModel, private RuleListObserver {
    Q_OBJECT

public:
    RuleListModel(RuleBook& book, RuleListId id, QString caption, QObject* parent = nullptr);
    ~RuleListModel() override;
    RuleListModel(const RuleListModel&) = delete;
    RuleListModel& operator=(const RuleListModel&) = delete;

    RuleListId listId() const { return id_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QStringList mimeTypes() const override;
    // The entries of the rows, in list order whatever the order of `indexes`.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    // Appends the entries the drag carries, in their order, wherever the drop lands.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

    // Sorts the entries once by their text as shown, the user's locale deciding, keeping
    // entries with equal texts in their order; entries added later go to the end again.
    void sortOnce();

private:
    void entriesAboutToBeAppended(std::size_t first, std::size_t count) override;
    void entriesAppended() override;
    void entryAboutToBeRemoved(std::size_t row) override;
    void entryRemoved() override;
    void entryAboutToBeInserted(std::size_t row) override;
    void entryInserted() override;
    void entryReplaced(std::size_t row) override;
    void entriesAboutToBeReordered() override;
    void entriesReordered(const std::vector<std::size_t>& order) override;
    void entriesAboutToBeReset() override;
    void entriesReset() override;

    const RuleList& entries() const { return book_[id_]; }

    RuleBook& book_;
    RuleListId id_;
    QString caption_;
    QModelIndexList persistentBeforeReorder_;
};

} // namespace quellix::ui
