// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browser/browser_host.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace quellix::test {

// A browser with an empty page that is never busy: clicks find nothing and the navigation
// does nothing. A test's page overrides what it plays; reading at once and ticking are made
// of its documentText, documentUrl and clickElementById, so a page that overrides those plays
// them too.
class BrowserHostStub : public browser::BrowserHost {
public:
    std::string documentText() override { return {}; }
    std::string documentUrl() override { return {}; }
    browser::PageSnapshot snapshot() override
    {
        std::string text = documentText();
        try {
            return {std::move(text), documentUrl()};
        } catch (const browser::BrowserError&) {
            return {std::move(text), std::nullopt};
        }
    }
    bool clickElementById(std::string_view) override { return false; }
    bool clickFirstMatch(std::string_view) override { return false; }
    // No layout knows the empty page, and no row is there to select.
    browser::LayoutPageRead readThroughLayouts(std::span<const mailpage::SiteLayout>) override { return {}; }
    checking::RowSelectReport selectRowsAndPress(const mailpage::SiteLayout&,
                                                 std::span<const checking::RowSelectRequest> requests) override
    {
        checking::RowSelectReport report;
        report.states.assign(requests.size(), checking::RowSelectState::Missing);
        return report;
    }
    // Every box found is clicked once and kept ticked; rows are not compared, and no other
    // box is ticked. The button is clicked when a box is ticked; a failed click of it is no
    // answer of the page, so it only leaves the button unpressed.
    checking::TickReport tickAndPress(std::span<const checking::TickRequest> requests, std::string_view button,
                                      std::string_view) override
    {
        checking::TickReport report;
        for (const checking::TickRequest& request : requests)
            report.states.push_back(clickElementById(request.checkboxId) ? checking::TickState::Ticked
                                                                         : checking::TickState::Missing);
        if (std::find(report.states.begin(), report.states.end(), checking::TickState::Ticked) == report.states.end())
            return report;
        try {
            report.pressed = clickElementById(button);
        } catch (const browser::BrowserError&) {
        }
        return report;
    }
    bool isBusy() const override { return false; }
    void navigate(std::string_view) override {}
    void loadDocumentFromFile(const std::string&) override {}
    void goBack() override {}
    void goForward() override {}
    void stop() override {}
};

} // namespace quellix::test
