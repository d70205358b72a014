// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/harvest_pane_view.h"

#include "text/display_text.h"
#include "ui/dragged_entries.h"
#include "ui/one_column_list.h"
#include "ui/wrapping_header_view.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>

namespace quellix::ui {
namespace {

// The bytes stay beside the caption because the caption is decoded text, perhaps with an address
// added, and the bytes can't be got back from it.
constexpr int kBytesRole = Qt::UserRole;
// Set only on items given an address. On the others the role yields an empty byte array, so
// addressOf returns an empty string.
constexpr int kAddressRole = Qt::UserRole + 1;

std::string bytesOf(const QTreeWidgetItem& item)
{
    return item.data(0, kBytesRole).toByteArray().toStdString();
}

std::string addressOf(const QTreeWidgetItem& item)
{
    return item.data(0, kAddressRole).toByteArray().toStdString();
}

} // namespace

QString HarvestPaneView::sendersCaption()
{
    return tr("Senders - Double click or drag and drop to add to Friends section.");
}

QString HarvestPaneView::contactsCaption()
{
    return tr("Contact list - Double click or drag and drop to add to Friends section.");
}

QString HarvestPaneView::titlesCaption()
{
    return tr("Titles - Double click or drag and drop to add to Spam section.");
}

HarvestPaneView::HarvestPaneView(const QString& objectName, const QString& columnCaption, int columnMargin,
                                 QWidget* parent)
    : QTreeWidget(parent), columnMargin_(columnMargin)
{
    setObjectName(objectName);
    // The caption is a sentence, longer than the column is wide at most widths: it wraps.
    setHeader(new WrappingHeaderView(header()->defaultAlignment(), this));
    setColumnCount(1);
    setHeaderLabels({columnCaption});
    setUpOneColumnList(*this);
    // Items can be dragged out, but the view does not take drops, not even its own items.
    setDragDropMode(QAbstractItemView::DragOnly);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

std::vector<std::string> HarvestPaneView::captions() const
{
    std::vector<std::string> texts;
    for (int i = 0; i < topLevelItemCount(); ++i)
        texts.push_back(bytesOf(*topLevelItem(i)));
    return texts;
}

// Stores the name's bytes and builds what the user sees from them. The address never enters the
// bytes role, so drags and entries made from it hold the name alone. An empty address leaves one
// kept earlier, and its tooltip, as they are.
void HarvestPaneView::showCaption(QTreeWidgetItem& item, const std::string& bytes, const std::string& address)
{
    item.setData(0, kBytesRole, QByteArray::fromStdString(bytes));
    QString caption = QString::fromStdString(text::displayUtf8(bytes));
    if (!address.empty()) {
        const QString shownAddress = QString::fromStdString(text::displayUtf8(address));
        caption = caption.isEmpty() ? shownAddress : tr("%1 <%2>").arg(caption, shownAddress);
        item.setData(0, kAddressRole, QByteArray::fromStdString(address));
        item.setToolTip(0, shownAddress);
    }
    item.setText(0, caption);
}

void HarvestPaneView::appendCaption(const std::string& bytes, const std::string& address)
{
    // The item is filled in before it joins the tree, so the view sees one finished row rather
    // than a string of changes. From addTopLevelItem on, the tree owns it.
    auto* item = new QTreeWidgetItem;
    showCaption(*item, bytes, address);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
    addTopLevelItem(item);
}

// The row must exist, since the item is used without a null check. The first address given to an
// item stays; a later or an empty one changes nothing.
void HarvestPaneView::giveAddress(int row, const std::string& address)
{
    QTreeWidgetItem& item = *topLevelItem(row);
    if (!address.empty() && addressOf(item).empty())
        showCaption(item, bytesOf(item), address);
}

void HarvestPaneView::removeRow(int row)
{
    // Taking an item out hands its ownership to the caller, so it is deleted here. A row out of
    // range gives null, and deleting that does nothing.
    delete takeTopLevelItem(row);
}

// Walks the rows instead of asking selectedItems(), whose order need not be the list's.
RuleList HarvestPaneView::selectedEntries() const
{
    RuleList selected;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem& item = *topLevelItem(i);
        if (item.isSelected())
            selected.push_back({bytesOf(item), true});
    }
    return selected;
}

std::string HarvestPaneView::firstSelectedAddress() const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem& item = *topLevelItem(i);
        // The search ends at the first selected item even if it has no address; later selected
        // items are not tried.
        if (item.isSelected())
            return addressOf(item);
    }
    return {};
}

std::unique_ptr<QMimeData> HarvestPaneView::dragData() const
{
    return draggedEntriesData(selectedEntries());
}

void HarvestPaneView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class goes first, so its own handling of the click is over when a listener reads
    // the selection.
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit listDoubleClicked();
}

void HarvestPaneView::dragEnterEvent(QDragEnterEvent* event)
{
    event->ignore();
}

void HarvestPaneView::dragMoveEvent(QDragMoveEvent* event)
{
    event->ignore();
}

void HarvestPaneView::dropEvent(QDropEvent* event)
{
    event->ignore();
}

// Qt's drag takes over the returned data and deletes it, hence the released pointer.
QMimeData* HarvestPaneView::mimeData(const QList<QTreeWidgetItem*>& /*items*/) const
{
    // The items handed in are the selected ones; the drag carries them in list order.
    return dragData().release();
}

Qt::DropActions HarvestPaneView::supportedDropActions() const
{
    // After a move the view would remove the dragged rows; with copying alone the entries stay in
    // the pane.
    return Qt::CopyAction;
}

void HarvestPaneView::sortOnce()
{
    std::vector<QTreeWidgetItem*> items;
    // Listeners do not hear of the selection being emptied and rebuilt while the rows are out.
    const QSignalBlocker quiet(this);
    // Taking the items out drops the selection; the items selected before the sort stay
    // selected.
    const QList<QTreeWidgetItem*> selected = selectedItems();
    QTreeWidgetItem* const current = currentItem();
    while (topLevelItemCount() > 0)
        items.push_back(takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return QString::localeAwareCompare(a->text(0), b->text(0)) < 0;
    });
    for (QTreeWidgetItem* item : items)
        addTopLevelItem(item);
    // Without NoUpdate, making an item current would also change the selection, which is restored
    // separately below.
    if (current != nullptr)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
}

void HarvestPaneView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    fitColumnToView(*this, event->size().width(), columnMargin_);
}

} // namespace quellix::ui
