// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/judgement_application.h"

#include <string>
#include <utility>
#include <vector>

namespace quellix::test {

// The harvest panes as rows of (sender, title), in the order a check filled them.
class RecordedPanes : public checking::HarvestPanes {
public:
    using Rows = std::vector<std::pair<std::string, std::string>>;

    void clear() override { rows.clear(); }
    void appendRow(const std::string& sender, const std::string& title) override { rows.push_back({sender, title}); }

    Rows rows;
};

} // namespace quellix::test
