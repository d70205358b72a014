// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the main window and its boxes showed, in the forms the tests compare.
#include "ui/harvest_pane_view.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"

#include <QString>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace quellix::test {

// The senders pane and the titles pane side by side, one pair a row.
using PaneRows = std::vector<std::pair<std::string, std::string>>;

// The rows of the two panes; where one pane has fewer rows than the other, "<none>" stands in
// its place, so that a row added to one pane only shows.
inline PaneRows paneRows(ui::MainWindow& window)
{
    const std::vector<std::string> senders = window.sendersPane().captions();
    const std::vector<std::string> titles = window.titlesPane().captions();
    PaneRows rows;
    for (std::size_t i = 0; i < std::max(senders.size(), titles.size()); ++i)
        rows.emplace_back(i < senders.size() ? senders[i] : "<none>", i < titles.size() ? titles[i] : "<none>");
    return rows;
}

// The texts of the boxes, in the order they were shown.
inline std::vector<QString> boxTexts(const std::vector<ui::ShownBox>& boxes)
{
    std::vector<QString> texts;
    texts.reserve(boxes.size());
    for (const ui::ShownBox& box : boxes)
        texts.push_back(box.text);
    return texts;
}

} // namespace quellix::test
