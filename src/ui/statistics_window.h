// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/spam_statistics.h"

#include <QWidget>

class QBarSet;
class QBarCategoryAxis;
class QValueAxis;
class QTreeWidget;

namespace quellix::ui {

// "Statistics": a bar chart of the spam deleted on each of the last 30 days and the rules
// that decided most often. It only shows numbers it is given; the command that opens it
// gathers them afresh each time.
class StatisticsWindow : public QWidget {
    Q_OBJECT

public:
    explicit StatisticsWindow(QWidget* parent = nullptr);

    void showStatistics(const checking::SpamStatistics& statistics);

private:
    QBarSet* dailySpam_ = nullptr;
    QBarCategoryAxis* days_ = nullptr;
    QValueAxis* counts_ = nullptr;
    QTreeWidget* topRules_ = nullptr;
};

} // namespace quellix::ui
