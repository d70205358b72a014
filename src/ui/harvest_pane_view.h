// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/rule_entry.h"

#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

class QMimeData;

namespace quellix::ui {

// A pane of unknown senders or titles across the top of the main window (`sender_lv`, `lv`):
// one column of captions, several selectable, none edited in place. Its items are dragged into
// the rule lists as exact-match entries; it takes no drop itself. Each item keeps its bytes as
// the page gave them; its caption shows them as text. An item of the senders pane may also keep
// the sender's mail address where the source shows one: its caption then shows the address
// after the name, as "Ann Lee <ann@example.org>", while drags and double clicks still take
// the name alone.
class HarvestPaneView : public QTreeWidget {
    Q_OBJECT

public:
    // `columnMargin`: the column is this much narrower than the view, whatever its size.
    HarvestPaneView(const QString& objectName, const QString& columnCaption, int columnMargin,
                    QWidget* parent = nullptr);

    // The captions of the panes' one column: the senders pane's when it lists the senders of
    // the inbox or the names of the contacts page, and the titles pane's.
    static QString sendersCaption();
    static QString contactsCaption();
    static QString titlesCaption();

    std::vector<std::string> captions() const;
    void appendCaption(const std::string& bytes, const std::string& address = {});
    // The item of this row takes `address` unless it shows one already.
    void giveAddress(int row, const std::string& address);
    void removeRow(int row);

    // The mail address kept with the first selected item in list order; empty where none is
    // selected or it has none.
    std::string firstSelectedAddress() const;

    // The selected items in list order, each as an exact-match entry.
    RuleList selectedEntries() const;
    // What a drag from this pane carries: its selected entries.
    std::unique_ptr<QMimeData> dragData() const;

    // Sorts the items once by their captions, the user's locale deciding, keeping items with
    // equal captions in their order; items added later go to the end again.
    void sortOnce();

signals:
    // A double click with the left button anywhere in the pane, on an item or not.
    void listDoubleClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    Qt::DropActions supportedDropActions() const override;

private:
    void showCaption(QTreeWidgetItem& item, const std::string& bytes, const std::string& address);

    int columnMargin_;
};

} // namespace quellix::ui
