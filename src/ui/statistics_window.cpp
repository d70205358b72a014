// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/statistics_window.h"

#include "checking/day_stamp.h"
#include "text/display_text.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace quellix::ui {

// Builds a bar chart above a table of rules once, then refills both at each showStatistics call.
// The members point at the parts a refill changes: the bar set, the two axes and the table. They
// own nothing, as Qt's chart and widget parents delete these parts with the window.
StatisticsWindow::StatisticsWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("StatisticsWindow"));
    setWindowTitle(tr("Statistics"));

    dailySpam_ = new QBarSet(tr("Spam deleted"));
    auto* series = new QBarSeries;
    series->append(dailySpam_);
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(tr("Spam deleted per day, last 30 days"));
    chart->legend()->hide();
    days_ = new QBarCategoryAxis;
    days_->setLabelsAngle(-90);
    days_->setTruncateLabels(false); // 30 narrow columns: each "mm/dd" stands on end, whole
    chart->addAxis(days_, Qt::AlignBottom);
    // An axis can be attached only when it and the series are both in the chart, hence the order
    // addSeries, addAxis, attachAxis.
    series->attachAxis(days_);
    counts_ = new QValueAxis;
    counts_->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(counts_, Qt::AlignLeft);
    series->attachAxis(counts_);
    auto* chartView = new QChartView(chart);
    chartView->setObjectName(QStringLiteral("DailySpamChart"));
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumSize(560, 300);

    auto* rulesLabel = new QLabel(tr("Rules that decided most often"));
    topRules_ = new QTreeWidget;
    topRules_->setObjectName(QStringLiteral("TopRules"));
    topRules_->setRootIsDecorated(false);
    topRules_->setHeaderLabels({tr("Rule"), tr("Decisions")});
    topRules_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    topRules_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // A tree's header stretches its last column by default, which would take the spare width from
    // the rule texts.
    topRules_->header()->setStretchLastSection(false);
    rulesLabel->setBuddy(topRules_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chartView, 3);
    layout->addWidget(rulesLabel);
    layout->addWidget(topRules_, 2);
}

void StatisticsWindow::showStatistics(const checking::SpamStatistics& statistics)
{
    // The set outlives each call, so the old bars go first or the new ones would be added behind
    // them.
    dailySpam_->remove(0, dailySpam_->count());
    QStringList dayNames;
    std::uint64_t most = 0;
    const int days = static_cast<int>(statistics.dailySpam.size());
    // Slots run from the oldest day to lastDay: with 30 of them, slot 0 is 29 days before it and
    // slot 29 is lastDay itself.
    for (int slot = 0; slot < days; ++slot) {
        const auto count = statistics.dailySpam[static_cast<std::size_t>(slot)];
        dailySpam_->append(static_cast<qreal>(count));
        most = std::max(most, count);
        // "mm/dd": the year adds nothing over one month.
        const std::string stamp = checking::dayStamp(checking::daysBefore(statistics.lastDay, days - 1 - slot));
        dayNames << QString::fromLatin1(stamp.substr(0, 5).c_str());
    }
    // The axis keeps a label only once, so the labels must differ; "mm/dd" does so for any span
    // shorter than a year.
    days_->setCategories(dayNames);
    // Whole numbers on the axis, with room above the highest bar even on a day without spam.
    counts_->setRange(0, static_cast<qreal>(std::max<std::uint64_t>(most, 4)));
    // Rounds the range just set to even steps, so it has to come after setRange. A highest count
    // of 2 starts from the range 0 to 4, one of 17 from 0 to 17.
    counts_->applyNiceNumbers();

    topRules_->clear();
    for (const checking::RuleTally& tally : statistics.topRules) {
        // Constructing the item with the tree as parent appends it, so rules keep the order they
        // were given in; clear() above deleted the earlier items.
        auto* row = new QTreeWidgetItem(topRules_);
        // Converted as in the rule lists, so that a rule reads the same in both places.
        row->setText(0, QString::fromStdString(text::displayUtf8(tally.rule)));
        row->setText(1, QString::number(tally.decisions));
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
}

} // namespace quellix::ui
