// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checking/judgement_application.h"

#include <string>
#include <utility>
#include <vector>

namespace quellix::test {

// The harvest panes as rows of (sender, title), in the order a check filled them, and the
// senders' addresses beside them.
class RecordedPanes : public checking::HarvestPanes {
public:
    using Rows = std::vector<std::pair<std::string, std::string>>;

    void clear() override
    {
        rows.clear();
        addresses.clear();
    }
    void appendRow(const std::string& sender, const std::string& title, const std::string& senderAddress) override
    {
        rows.push_back({sender, title});
        addresses.push_back(senderAddress);
    }

    Rows rows;
    std::vector<std::string> addresses;
};

} // namespace quellix::test
