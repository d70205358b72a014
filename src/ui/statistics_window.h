// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/spam_statistics.h"

#include <QWidget>

class QBarSet;
class QBarCategoryAxis;
class QChartView;
class QValueAxis;
class QTreeWidget;

namespace quellix::ui {

// "Statistics": a bar chart of the spam deleted on each of the last 30 days and the rules
// that decided most often, and "Close" (or Escape). It only shows numbers it is given; the
// command that opens it gathers them afresh each time.
class StatisticsWindow : public QWidget {
    Q_OBJECT

public:
    explicit StatisticsWindow(QWidget* parent = nullptr);

    void showStatistics(const checking::SpamStatistics& statistics);

protected:
    void changeEvent(QEvent* event) override;

private:
    // Makes the chart large enough for every axis label at the font it is drawn in now.
    void fitChartToFont();

    QChartView* chartView_ = nullptr;
    QBarSet* dailySpam_ = nullptr;
    QBarCategoryAxis* days_ = nullptr;
    QValueAxis* counts_ = nullptr;
    QTreeWidget* topRules_ = nullptr;
};

} // namespace quellix::ui
