// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/rule_undo.h"

#include "ui/main_window.h"

#include <QAction>

namespace quellix::ui {

RuleUndo::RuleUndo(MainWindow& window) : window_(window)
{
    window_.ruleBook().setHistoryHandler([this] { updateAction(); });
    connect(window_.actions().undo, &QAction::triggered, this, &RuleUndo::undo);
    updateAction();
}

RuleUndo::~RuleUndo()
{
    window_.ruleBook().setHistoryHandler({});
}

void RuleUndo::undo()
{
    const MainWindow::ListCommand command(window_);
    for (const RuleListId id : window_.ruleBook().undo()) {
        if (!window_.saveRuleList(id))
            return;
    }
}

void RuleUndo::updateAction()
{
    window_.actions().undo->setEnabled(window_.ruleBook().canUndo());
}

} // namespace quellix::ui
