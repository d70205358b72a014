// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/command_shortcuts.h"

#include "ui/main_window_actions.h"

#include <QAction>
#include <QKeySequence>

namespace quellix::ui {
namespace {

void giveShortcut(QAction& action, const QKeySequence& key)
{
    action.setShortcut(key);
    // A toolbar button's tooltip is its action's; an action without a hint of its own shows
    // its caption there, and the key is told after either.
    action.setToolTip(QStringLiteral("%1 (%2)").arg(action.toolTip(), key.toString(QKeySequence::NativeText)));
}

} // namespace

void giveCommandShortcuts(const MainWindowActions& actions)
{
    giveShortcut(*actions.run, QKeySequence(Qt::CTRL | Qt::Key_R));
    giveShortcut(*actions.startLoop, QKeySequence(Qt::CTRL | Qt::Key_L));
    giveShortcut(*actions.stopLoop, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    // F5 and not the desktop's refresh keys: on some desktops those hold Ctrl+R, which is "Run".
    giveShortcut(*actions.refresh, QKeySequence(Qt::Key_F5));
    giveShortcut(*actions.help, QKeySequence(QKeySequence::HelpContents));
    giveShortcut(*actions.mailAccounts, QKeySequence(Qt::CTRL | Qt::Key_M));
}

} // namespace quellix::ui
