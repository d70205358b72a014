// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/check_result_panel.h"

#include "ui/main_window.h"

#include <QLabel>
#include <QStatusBar>
#include <QUrl>

namespace quellix::ui {

CheckResultPanel::CheckResultPanel(MainWindow& window) : panel_(new QLabel)
{
    panel_->setObjectName(QStringLiteral("CheckResultPanel"));
    window.statusBar()->addPermanentWidget(panel_);
}

CheckResultPanel::~CheckResultPanel()
{
    delete panel_;
}

void CheckResultPanel::showCounts(std::size_t read, std::size_t deleted, std::size_t unknown)
{
    unreadableTold_.clear();
    panel_->setText(countsText(read, deleted, unknown));
}

void CheckResultPanel::showUnreadable(const std::string& address)
{
    if (address == unreadableTold_)
        return;
    unreadableTold_ = address;
    panel_->setText(unreadableText(address));
}

void CheckResultPanel::showSignedOut()
{
    unreadableTold_.clear();
    panel_->setText(signedOutText());
}

QString CheckResultPanel::countsText(std::size_t read, std::size_t deleted, std::size_t unknown)
{
    return tr("%1, %2, %3")
        .arg(tr("Read %n", "messages read on the page", static_cast<int>(read)),
             tr("deleted %n", "spam messages deleted", static_cast<int>(deleted)),
             tr("unknown %n", "messages no rule knows", static_cast<int>(unknown)));
}

QString CheckResultPanel::unreadableText(const std::string& address)
{
    const QString host = QUrl(QString::fromStdString(address)).host();
    return tr("Quellix cannot read this page's messages: no layout for %1; see Help")
        .arg(host.isEmpty() ? tr("this page") : host);
}

QString CheckResultPanel::signedOutText()
{
    return tr("The webmail asks you to sign in again.");
}

} // namespace quellix::ui
