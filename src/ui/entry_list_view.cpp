/*
 * Shows rule entries as rows of a one-column tree and moves them between views by drag and drop.
 * Each row holds the entry's raw bytes under a data role beside a displayable caption; saving and
 * dragging read the bytes, while sorting compares the captions. Item, selection, current-row and
 * insertion changes all funnel into itemsChanged. A drop is decoded and handed out as
 * entriesDropped, and the view inserts nothing itself, so a listener has to append the entries.
 */
#include "ui/entry_list_view.h"

#include "text/display_text.h"

#include <QDataStream>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>

namespace quellix::ui {
namespace {

// Kept apart from the caption because the display conversion need not preserve the original bytes.
constexpr int kBytesRole = Qt::UserRole;

// Dragged entries: their number, then each entry's bytes and flag.
const QString kEntriesMimeType = QStringLiteral("application/x-quellix-rule-entries");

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
    // Only the rule lists take drops; a drop copies, so the source never loses its items.
    setDragDropMode(kind_ == Kind::RuleList ? QAbstractItemView::DragDrop : QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setDropIndicatorShown(false);
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    // A stretched last section would take over the column width that resizeEvent sets.
    header()->setStretchLastSection(false);
    if (kind_ == Kind::HarvestPane)
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // One user action can raise several of these signals, for example a click that moves both the
    // selection and the current item, so listeners must cope with repeated itemsChanged calls.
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
    // The bytes go in before the caption: for an item already in the view each change can emit
    // itemsChanged, and a listener calling entries() on the first one then already reads the new
    // bytes.
    item.setData(0, kBytesRole, QByteArray::fromStdString(bytes));
    item.setText(0, QString::fromStdString(text::displayUtf8(bytes)));
}

RuleList EntryListView::entries() const
{
    RuleList list;
    list.reserve(static_cast<std::size_t>(topLevelItemCount()));
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem& item = *topLevelItem(i);
        // A harvest pane's items carry no check state, which reads as unchecked, so here they come
        // out as not exact, unlike in selectedEntries.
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
    // The item is filled in while it belongs to no view, so these steps emit nothing; adding it at
    // the end reports the insertion once the entry is complete and passes ownership to the tree.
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

void EntryListView::removeSelected()
{
    // Walking backwards keeps the rows still to be visited in place. With rows 1 and 2 selected, a
    // forward walk would remove row 1, shift row 2 into its place and step past it. A taken item
    // belongs to the caller, hence the delete.
    for (int i = topLevelItemCount() - 1; i >= 0; --i) {
        if (topLevelItem(i)->isSelected())
            delete takeTopLevelItem(i);
    }
}

RuleList EntryListView::selectedEntries() const
{
    RuleList selected;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem& item = *topLevelItem(i);
        if (item.isSelected())
            selected.push_back({entryBytes(item), kind_ == Kind::HarvestPane || item.checkState(0) == Qt::Checked});
    }
    return selected;
}

std::unique_ptr<QMimeData> EntryListView::dragData() const
{
    const RuleList entries = selectedEntries();
    QByteArray encoded;
    QDataStream out(&encoded, QIODevice::WriteOnly);
    // The layout must match what draggedEntries reads: a 32-bit count, then bytes and flag for
    // each entry.
    out << static_cast<quint32>(entries.size());
    for (const RuleEntry& entry : entries)
        out << QByteArray::fromStdString(entry.text) << entry.exact;
    auto dragged = std::make_unique<QMimeData>();
    dragged->setData(kEntriesMimeType, encoded);
    return dragged;
}

std::optional<RuleList> EntryListView::draggedEntries(const QMimeData& dragged)
{
    if (!dragged.hasFormat(kEntriesMimeType))
        return std::nullopt;
    QDataStream in(dragged.data(kEntriesMimeType));
    quint32 count = 0;
    in >> count;
    RuleList entries;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QByteArray text;
        bool exact = false;
        in >> text >> exact;
        entries.push_back({text.toStdString(), exact});
    }
    // A short or damaged payload yields no list at all rather than the entries read so far.
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return entries;
}

bool EntryListView::acceptsDrop(const QObject* source, const QMimeData& dragged) const
{
    // A drag from another program has a null source, which the cast turns into a refusal. Only the
    // presence of the format is tested here; the payload is decoded in dropFrom, which can still
    // refuse it.
    return kind_ == Kind::RuleList && qobject_cast<const EntryListView*>(source) != nullptr
        && dragged.hasFormat(kEntriesMimeType);
}

bool EntryListView::dropFrom(const QObject* source, const QMimeData& dragged)
{
    if (!acceptsDrop(source, dragged))
        return false;
    const std::optional<RuleList> entries = draggedEntries(dragged);
    if (!entries)
        return false;
    emit entriesDropped(*entries);
    return true;
}

void EntryListView::keyPressEvent(QKeyEvent* event)
{
    emit keyPressed(event->key());
    QTreeWidget::keyPressEvent(event);
}

void EntryListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit listDoubleClicked();
}

void EntryListView::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering uses the same test as moving, because Qt sends move events only after the enter
    // event was accepted.
    dragMoveEvent(event);
}

void EntryListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptsDrop(event->source(), *event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// The base class handler is deliberately not called, as it would insert rows on its own. Reporting
// a copy also matters to the source view, which removes its dragged rows after a move.
void EntryListView::dropEvent(QDropEvent* event)
{
    if (!dropFrom(event->source(), *event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

QStringList EntryListView::mimeTypes() const
{
    return {kEntriesMimeType};
}

// The caller takes ownership of the returned object, so the unique pointer gives it up.
QMimeData* EntryListView::mimeData(const QList<QTreeWidgetItem*>& /*items*/) const
{
    // The items handed in are the selected ones; the drag carries them in list order.
    return dragData().release();
}

Qt::DropActions EntryListView::supportedDropActions() const
{
    return Qt::CopyAction;
}

void EntryListView::sortOnce()
{
    std::vector<QTreeWidgetItem*> items;
    // Blocks this view's own signals, itemsChanged included, until the function returns, so a
    // caller that needs to react to the new order must do so itself. The model's signals still run
    // and keep the display up to date.
    const QSignalBlocker quiet(this);
    // Taking the items out drops the selection; the entries selected before the sort stay
    // selected, so that "Delete" or "Edit" right after it act on them.
    const QList<QTreeWidgetItem*> selected = selectedItems();
    QTreeWidgetItem* const current = currentItem();
    // Taking always from the top collects the items in their present order, which the stable sort
    // needs to keep equal captions in sequence. The items are detached, not deleted, so the saved
    // pointers stay valid.
    while (topLevelItemCount() > 0)
        items.push_back(takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return QString::localeAwareCompare(a->text(0), b->text(0)) < 0;
    });
    for (QTreeWidgetItem* item : items)
        addTopLevelItem(item);
    // Without NoUpdate, making an item current would also change the selection; the loop below
    // restores that separately.
    if (current != nullptr)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
}

void EntryListView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    // A width of 300 with a margin of 20 gives a column of 280; a view narrower than its margin
    // gets 0 instead of a negative width.
    setColumnWidth(0, std::max(0, event->size().width() - columnMargin_));
}

} // namespace quellix::ui
