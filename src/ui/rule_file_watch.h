// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/rule_lists.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

class QLabel;

namespace quellix::ui {

class MainWindow;

// Follows the four rule files while the program runs, so that a list another program rewrote
// (quellix-rules import, an editor) is read again before the next change in the window could
// write over it: the list shows what its file holds, and a panel of the status bar says so.
// The program's own writes are told apart by their content, so they bring no reload.
//
// A notice waits until no list command runs: a command in one of its dialogs still counts on
// the rows it showed. Should it save meanwhile, the book refuses to write over the file and
// reloads the list itself. A file that can no longer be read is handled as at start: the list
// keeps what was read, its file is not written again, and no check runs; one box tells it.
class RuleFileWatch : public QObject {
    Q_OBJECT

public:
    explicit RuleFileWatch(MainWindow& window);
    ~RuleFileWatch() override;
    RuleFileWatch(const RuleFileWatch&) = delete;
    RuleFileWatch& operator=(const RuleFileWatch&) = delete;

    // "Spam list reloaded: its file changed on disk."
    static QString reloadedText(RuleListId id);
    static QString unreadableText(const QString& path, const QString& reason);

private:
    void watchFiles();
    void noticeArrived();
    void reloadChangedLists();

    MainWindow& window_;
    QFileSystemWatcher watcher_;
    // Lets a burst of notices (a write in several pieces, a replace) settle into one reload.
    QTimer settle_;
    QTimer clearPanel_;
    QLabel* panel_; // in the window's status bar, and gone with the watch
};

} // namespace quellix::ui
