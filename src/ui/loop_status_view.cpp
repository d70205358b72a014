// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/loop_status_view.h"

#include "ui/desktop_notices.h"
#include "ui/main_window.h"

#include <QDateTime>
#include <QLabel>
#include <QStatusBar>
#include <QSystemTrayIcon>

#include <chrono>

namespace quellix::ui {

// Brings the state of the checking loop to the tray tooltip, a label in the status bar and, for
// new trouble, a desktop notice. Each status goes through show(), which has the wording made by
// two static functions that use nothing but their argument. The constructor shows a fresh
// LoopStatus, so the tooltip has its text before the first check. For that the window must already
// have its status bar and its tray tooltip.
LoopStatusView::LoopStatusView(MainWindow& window) : window_(window), troublePanel_(new QLabel)
{
    troublePanel_->setObjectName(QStringLiteral("LoopTroublePanel"));
    // A panel of its own: a temporary message of the status bar would hide the countdown.
    window_.statusBar()->addPermanentWidget(troublePanel_);
    window_.trayTooltip().showLoop(tooltipText(checking::LoopStatus(window_.clock())));
}

LoopStatusView::~LoopStatusView()
{
    // The status bar is the label's Qt parent, and deleting the label here also takes it out of
    // the bar. The view must therefore go before the status bar does, or the label would be
    // deleted twice.
    delete troublePanel_;
}

void LoopStatusView::show(const checking::LoopStatus& status, bool troubleBegan)
{
    window_.trayTooltip().showLoop(tooltipText(status));
    const QString trouble = troubleText(status.trouble());
    // Without trouble the text is empty, which clears what an earlier trouble left in the panel.
    troublePanel_->setText(trouble);
    if (troubleBegan)
        showDesktopNotice(window_.trayIcon(), trouble);
}

QString LoopStatusView::tooltipText(const checking::LoopStatus& status)
{
    const QString loop = status.loopOn() ? tr("Quellix — loop on") : tr("Quellix — loop off");
    const auto& last = status.lastCheck();
    if (!last)
        return loop;
    const QString time = QDateTime::fromSecsSinceEpoch(
                             std::chrono::duration_cast<std::chrono::seconds>(last->at.time_since_epoch()).count())
                             .toString(QStringLiteral("HH:mm"));
    // A failed check shows no count. With the loop on and a check at 14:05 that deleted 3, the
    // whole text is "Quellix — loop on; last check 14:05: 3 spam deleted".
    const QString result = last->failed ? tr("it met problems")
                                        : tr("%n spam deleted", nullptr, static_cast<int>(last->spamDeleted));
    return tr("%1; last check %2: %3").arg(loop, time, result);
}

QString LoopStatusView::troubleText(checking::LoopStatus::Trouble trouble)
{
    switch (trouble) {
    case checking::LoopStatus::Trouble::None:
        break;
    case checking::LoopStatus::Trouble::NoCheckMailButton:
        return tr(
            "The loop cannot press \"Check Mail\": the page has no check-mail button. Are you signed in to the inbox?");
    case checking::LoopStatus::Trouble::ChecksFailing:
        return tr("The last two checks of the inbox failed; the loop goes on.");
    case checking::LoopStatus::Trouble::SignedOut:
        return tr("The webmail asks you to sign in again: the loop cannot check the inbox until you do.");
    }
    return QString();
}

} // namespace quellix::ui
