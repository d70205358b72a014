// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/added_entries_leave_panes.h"

#include "ui/main_window.h"
#include "ui/rule_list_view.h"
#include "ui/unknown_rows.h"

#include <QAbstractItemModel>

namespace quellix::ui {

// Connects each rule list's model to a handler that looks up every inserted entry in the rule book
// and has the pane rows matching its text removed. The window is the connection's context object,
// so the handler is disconnected before its captured reference can dangle.
void makeAddedEntriesLeavePanes(MainWindow& window)
{
    for (const RuleListId id : kAllRuleLists) {
        // The list's model tells of rows once the book holds them.
        QObject::connect(window.ruleList(id).model(), &QAbstractItemModel::rowsInserted, &window,
                         [&window, id](const QModelIndex&, int first, int last) {
                             const RuleList& list = window.ruleBook()[id];
                             // Both ends are included: first 3 and last 5 means three entries.
                             for (int row = first; row <= last; ++row) {
                                 removeKnownRows(window.sendersPane(), window.titlesPane(),
                                                 list.at(static_cast<std::size_t>(row)).text);
                             }
                         });
    }
}

} // namespace quellix::ui
