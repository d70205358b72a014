// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/statistics_window.h"

#include "checking/day_history.h"
#include "checking/day_stamp.h"
#include "text/display_text.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace quellix::ui {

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
    series->attachAxis(days_);
    counts_ = new QValueAxis;
    counts_->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(counts_, Qt::AlignLeft);
    series->attachAxis(counts_);
    chartView_ = new QChartView(chart);
    chartView_->setObjectName(QStringLiteral("DailySpamChart"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    fitChartToFont();

    auto* rulesLabel = new QLabel(tr("Rules that decided most often"));
    topRules_ = new QTreeWidget;
    topRules_->setObjectName(QStringLiteral("TopRules"));
    topRules_->setRootIsDecorated(false);
    topRules_->setHeaderLabels({tr("Rule"), tr("Decisions")});
    topRules_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    topRules_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    topRules_->header()->setStretchLastSection(false);
    rulesLabel->setBuddy(topRules_);

    auto* closeButton = new QPushButton(tr("Close"));
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chartView_, 3);
    layout->addWidget(rulesLabel);
    layout->addWidget(topRules_, 2);
    layout->addLayout(buttons);
}

void StatisticsWindow::fitChartToFont()
{
    // Each day's label stands on end in a column of its own, which must be wider than the
    // label's line, else the chart leaves out the labels that would touch a neighbour or stick
    // out at the axis' ends (today's among them). A column of a line and a half leaves room;
    // beside the columns stand the count axis' labels and the chart's margins. The height
    // holds the title, a plot of some lines and the labels on end below it.
    const QFontMetrics metrics(days_->labelsFont());
    const int line = metrics.height();
    const int dayLabel = metrics.horizontalAdvance(QStringLiteral("00/00"));
    const int countLabels = metrics.horizontalAdvance(QStringLiteral("00000"));
    chartView_->setMinimumSize(checking::kDayHistoryDays * line * 3 / 2 + countLabels + 4 * line, 12 * line + dayLabel);
}

void StatisticsWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    // The chart takes the window's font when it is made only; a font the desktop changes
    // later reaches its labels and title from here.
    QChart* chart = chartView_->chart();
    QFont title = font();
    title.setWeight(chart->titleFont().weight());
    chart->setTitleFont(title);
    days_->setLabelsFont(font());
    counts_->setLabelsFont(font());
    fitChartToFont();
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
