#include "ui/entry_list_view.h"

#include "text/display_text.h"

#include <QHeaderView>
#include <QResizeEvent>

#include <algorithm>

namespace quellix::ui {
namespace {

constexpr int kBytesRole = Qt::UserRole;

} // namespace

EntryListView::EntryListView(const QString& objectName, const QString& columnCaption, Kind kind,
                             int columnMargin, QWidget* parent)
    : QTreeWidget(parent), kind_(kind), columnMargin_(columnMargin)
{
    setObjectName(objectName);
    setColumnCount(1);
    setHeaderLabels({columnCaption});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    if (kind_ == Kind::HarvestPane)
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    connect(this, &QTreeWidget::itemChanged, this, &EntryListView::itemsChanged);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &EntryListView::itemsChanged);
    connect(this, &QTreeWidget::currentItemChanged, this, &EntryListView::itemsChanged);
    connect(model(), &QAbstractItemModel::rowsInserted, this, &EntryListView::itemsChanged);
}

std::string EntryListView::entryBytes(const QTreeWidgetItem& item)
{
    return item.data(0, kBytesRole).toByteArray().toStdString();
}

void EntryListView::setEntryBytes(QTreeWidgetItem& item, const std::string& bytes)
{
    item.setData(0, kBytesRole, QByteArray::fromStdString(bytes));
    item.setText(0, QString::fromStdString(text::displayUtf8(bytes)));
}

RuleList EntryListView::entries() const
{
    RuleList list;
    list.reserve(static_cast<std::size_t>(topLevelItemCount()));
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem& item = *topLevelItem(i);
        list.push_back({entryBytes(item), item.checkState(0) == Qt::Checked});
    }
    return list;
}

std::vector<std::string> EntryListView::captions() const
{
    std::vector<std::string> texts;
    for (int i = 0; i < topLevelItemCount(); ++i)
        texts.push_back(entryBytes(*topLevelItem(i)));
    return texts;
}

void EntryListView::appendEntry(const RuleEntry& entry)
{
    auto* item = new QTreeWidgetItem;
    setEntryBytes(*item, entry.text);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    if (kind_ == Kind::RuleList) {
        flags |= Qt::ItemIsUserCheckable;
        item->setCheckState(0, entry.exact ? Qt::Checked : Qt::Unchecked);
    }
    item->setFlags(flags);
    addTopLevelItem(item);
}

void EntryListView::appendCaption(const std::string& bytes)
{
    appendEntry({bytes, false});
}

void EntryListView::sortOnce()
{
    std::vector<QTreeWidgetItem*> items;
    const QSignalBlocker quiet(this);
    while (topLevelItemCount() > 0)
        items.push_back(takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return QString::localeAwareCompare(a->text(0), b->text(0)) < 0;
    });
    for (QTreeWidgetItem* item : items)
        addTopLevelItem(item);
}

void EntryListView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    setColumnWidth(0, std::max(0, event->size().width() - columnMargin_));
}

} // namespace quellix::ui
