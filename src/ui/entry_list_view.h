#pragma once

#include "rules/rule_entry.h"

#include <QTreeWidget>

#include <string>
#include <vector>

namespace quellix::ui {

// A one-column report list of the main window: a rule list (with check boxes, the exact-match
// flags) or a harvest pane (without). Several items can be selected, captions are not edited
// in place, and items can be dragged. Each item keeps its entry's bytes as loaded or typed;
// its caption shows them as text.
class EntryListView : public QTreeWidget {
    Q_OBJECT

public:
    enum class Kind { RuleList, HarvestPane };

    // `columnMargin`: the column is this much narrower than the view, whatever its size.
    EntryListView(const QString& objectName, const QString& columnCaption, Kind kind,
                  int columnMargin, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }

    RuleList entries() const;
    std::vector<std::string> captions() const;
    void appendEntry(const RuleEntry& entry);
    void appendCaption(const std::string& bytes);

    static std::string entryBytes(const QTreeWidgetItem& item);
    static void setEntryBytes(QTreeWidgetItem& item, const std::string& bytes);

    // Sorts the items once by their captions, the user's locale deciding, keeping items with
    // equal captions in their order; items added later go to the end again.
    void sortOnce();

signals:
    // An item was added, its caption or check box changed, or the selection or the current
    // item moved: what a rule list answers by rewriting its file.
    void itemsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Kind kind_;
    int columnMargin_;
};

} // namespace quellix::ui
