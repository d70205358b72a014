// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/rule_file_watch.h"

#include "platform/io_error.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"

#include <QFile>
#include <QLabel>
#include <QStatusBar>

namespace quellix::ui {
namespace {

// Long enough for a write in pieces to end, short enough to come before the user's next edit.
constexpr int kSettleMs = 150;
// The reload stays told for a while, then leaves the panel to nothing.
constexpr int kShownMs = 60'000;

const char* const kReloadedTexts[] = {
    QT_TRANSLATE_NOOP("quellix::ui::RuleFileWatch", "Spam list reloaded: its file changed on disk."),
    QT_TRANSLATE_NOOP("quellix::ui::RuleFileWatch", "Not Spam list reloaded: its file changed on disk."),
    QT_TRANSLATE_NOOP("quellix::ui::RuleFileWatch", "Friends list reloaded: its file changed on disk."),
    QT_TRANSLATE_NOOP("quellix::ui::RuleFileWatch", "Not Friend list reloaded: its file changed on disk."),
};

QString folderOf(const std::string& programFolder)
{
    QString folder = QFile::decodeName(programFolder.c_str());
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

} // namespace

RuleFileWatch::RuleFileWatch(MainWindow& window) : window_(window), panel_(new QLabel)
{
    panel_->setObjectName(QStringLiteral("RuleFilesPanel"));
    window_.statusBar()->addPermanentWidget(panel_);
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    clearPanel_.setSingleShot(true);
    clearPanel_.setInterval(kShownMs);
    connect(&settle_, &QTimer::timeout, this, &RuleFileWatch::reloadChangedLists);
    connect(&clearPanel_, &QTimer::timeout, panel_, &QLabel::clear);
    // A file replaced by a rename leaves the watch with its old self, and a file made anew is
    // not watched yet: the folder's notices bring both back.
    watcher_.addPath(folderOf(window_.programFolder()));
    watchFiles();
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &RuleFileWatch::noticeArrived);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &RuleFileWatch::noticeArrived);
}

RuleFileWatch::~RuleFileWatch()
{
    delete panel_;
}

QString RuleFileWatch::reloadedText(RuleListId id)
{
    return tr(kReloadedTexts[static_cast<std::size_t>(id)]);
}

QString RuleFileWatch::unreadableText(const QString& path, const QString& reason)
{
    return tr("The rule file \"%1\" changed on disk and cannot be read (%2). Until Quellix starts again, its "
              "list is not saved and no check is made.")
        .arg(path, reason);
}

void RuleFileWatch::watchFiles()
{
    const QStringList watched = watcher_.files();
    for (const RuleListId id : kAllRuleLists) {
        const QString path = QFile::decodeName(window_.ruleBook().filePath(id).c_str());
        if (!watched.contains(path) && QFile::exists(path))
            watcher_.addPath(path);
    }
}

void RuleFileWatch::noticeArrived()
{
    watchFiles();
    settle_.start();
}

void RuleFileWatch::reloadChangedLists()
{
    if (window_.listCommandRunning()) {
        settle_.start();
        return;
    }
    RuleBook& book = window_.ruleBook();
    for (const RuleListId id : kAllRuleLists) {
        try {
            if (!book.reloadIfChanged(id))
                continue;
            panel_->setText(reloadedText(id));
            clearPanel_.start();
        } catch (const IoError& error) {
            showErrorBox(&window_, unreadableText(QFile::decodeName(book.filePath(id).c_str()),
                                                  QString::fromStdString(error.what())));
        }
    }
}

} // namespace quellix::ui
