// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/account_trouble_view.h"

#include "ui/desktop_notices.h"
#include "ui/main_window.h"

#include <QLabel>
#include <QStatusBar>
#include <QStringList>
#include <QStyle>

namespace quellix::ui {

// Keeps one sentence per failing account and shows them together behind a single warning icon and
// in the tray's tooltip. failing() sets or replaces an account's sentence, working() and forget()
// erase it, and after each of these showPanel() rebuilds both displays from the map. Whether a
// desktop notice goes out is the caller's decision through tellNow; nothing here remembers who was
// told.
AccountTroubleView::AccountTroubleView(MainWindow& window) : window_(window), panel_(new QLabel)
{
    panel_->setObjectName(QStringLiteral("AccountTroublePanel"));
    // An icon of a fixed size: however long the sentences, the countdown beside it keeps its
    // room, and the sentences stand whole in the tooltip.
    const int size = panel_->style()->pixelMetric(QStyle::PM_SmallIconSize);
    panel_->setPixmap(panel_->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
    panel_->setFixedSize(size, size);
    panel_->setAccessibleName(tr("Mail account troubles"));
    window_.statusBar()->addPermanentWidget(panel_);
    panel_->hide(); // no empty frame while every account works
}

AccountTroubleView::~AccountTroubleView()
{
    // The status bar became the label's parent, so the view has to go before the status bar does;
    // otherwise the label would be deleted twice.
    delete panel_;
}

QString AccountTroubleView::accountName(const imap::AccountAddress& address)
{
    return tr("%1 on %2").arg(QString::fromStdString(address.user), QString::fromStdString(address.host));
}

void AccountTroubleView::failing(const std::string& id, const imap::AccountAddress& address, const QString& reason,
                                 bool tellNow)
{
    const QString text = tr("Mail account %1 cannot be checked: %2").arg(accountName(address), reason);
    troubles_[id] = text;
    showPanel();
    if (tellNow)
        showDesktopNotice(window_.trayIcon(), text);
}

void AccountTroubleView::working(const std::string& id, const imap::AccountAddress& address, bool tellNow)
{
    troubles_.erase(id);
    showPanel();
    if (tellNow)
        showDesktopNotice(window_.trayIcon(), tr("Mail account %1 is checked again.").arg(accountName(address)));
}

void AccountTroubleView::forget(const std::string& id)
{
    troubles_.erase(id);
    showPanel();
}

void AccountTroubleView::showPanel()
{
    QStringList texts;
    // The map is ordered by account id, so the lines keep their order between updates.
    for (const auto& [id, text] : troubles_)
        texts.push_back(text);
    const QString shown = texts.join(QLatin1Char('\n'));
    panel_->setToolTip(shown);
    panel_->setAccessibleDescription(shown);
    panel_->setVisible(!texts.isEmpty());
    window_.trayTooltip().showAccountTroubles(texts);
}

} // namespace quellix::ui
